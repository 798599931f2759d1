#include "common/config.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

constexpr size_t kMaxConfigLine = 128;  // longer lines are cut, the rest skipped
constexpr size_t kMaxKeyword = 100;
constexpr int kMaxIncludeDepth = 16;  // so a file including itself ends

// Where the n-th (from 1) word of s starts and how long it is.
struct Span {
  size_t pos = std::string::npos;
  size_t len = 0;
};

Span WordSpan(int n, std::string_view s, std::string_view delims) {
  size_t i = 0;
  for (int k = 1; i < s.size(); ++k) {
    while (i < s.size() && delims.find(s[i]) != std::string_view::npos) ++i;
    if (i == s.size()) break;
    size_t start = i;
    while (i < s.size() && delims.find(s[i]) == std::string_view::npos) ++i;
    if (k == n) return {start, i - start};
  }
  return {};
}

// One reading of a configuration file with the files it includes: the
// include depth and the keyword being handled.
class TConfigReader {
 public:
  // Reads fileName's lines into Settings and the lists; an INCLUDE reads
  // its file through Include, one level deeper.
  void Read(const std::string& fileName);
  void Include(const std::string& fileName);
  // An address value of the keyword being read: not empty, and only the
  // characters of an address or a mask; the messages name the keyword.
  void CheckAddress(const std::string& value) const;

 private:
  int depth_ = 0;        // of the file being read, 1 for the first
  std::string keyword_;  // of the line being handled
};

// One configuration line: upper-cased for parsing, with the line as written
// beside it (same length) for values that name files or carry arguments.
// It hands its handler the reading it belongs to.
class ConfigLine {
 public:
  ConfigLine(TConfigReader& reader, const std::string& written) : reader_(&reader) {
    Set(written);
  }

  void Set(const std::string& written) {
    orig_ = written;
    up_ = UpperStr(written);
    Span k = WordSpan(1, up_, " =");
    keyword_ = k.len ? Cut(up_.substr(k.pos, k.len), kMaxKeyword) : std::string();
    // The value starts after the keyword and its separator: blanks, at most
    // one '=', blanks.
    size_t i = k.len ? k.pos + k.len : up_.size();
    while (i < up_.size() && up_[i] == ' ') ++i;
    if (i < up_.size() && up_[i] == '=') ++i;
    while (i < up_.size() && up_[i] == ' ') ++i;
    value_ = i;
  }

  const std::string& Up() const { return up_; }
  const std::string& Orig() const { return orig_; }
  const std::string& Keyword() const { return keyword_; }
  bool Empty() const { return up_.empty(); }
  TConfigReader& Reader() const { return *reader_; }

  // Word n of the line (word 1 is the keyword), from the upper-cased line
  // or as written.
  std::string Word(int n, std::string_view delims = " =") const { return WordOf(up_, n, delims); }
  std::string OrigWord(int n, std::string_view delims = " =") const {
    return WordOf(orig_, n, delims);
  }
  // The value after the keyword, trimmed.
  std::string Rest() const { return TrimBlanks(std::string_view(up_).substr(value_)); }
  std::string OrigRest() const { return TrimBlanks(std::string_view(orig_).substr(value_)); }

  // Words 1 to 3 joined by single blanks: what a following "##" line repeats.
  void Prefix(std::string* up, std::string* orig) const {
    up->clear();
    orig->clear();
    for (int n = 1; n <= 3; ++n) {
      Span s = WordSpan(n, up_, " =");
      if (!s.len) break;
      if (n > 1) {
        *up += ' ';
        *orig += ' ';
      }
      *up += up_.substr(s.pos, s.len);
      *orig += orig_.substr(s.pos, s.len);
    }
  }

 private:
  std::string WordOf(const std::string& text, int n, std::string_view delims) const {
    if (n < 2) return n == 1 ? keyword_ : std::string();
    Span s = WordSpan(n - 1, std::string_view(text).substr(value_), delims);
    return s.len ? text.substr(value_ + s.pos, s.len) : std::string();
  }

  TConfigReader* reader_;
  std::string up_, orig_, keyword_;
  size_t value_ = 0;
};

using Handler = std::function<void(const ConfigLine&)>;

// A list file when the value begins with '@': its name is the rest of the
// value, as written.
bool IsListFileValue(const std::string& value) { return !value.empty() && value[0] == '@'; }

void ReadListInto(const std::string& fileName, TSortedStrings& list, bool upper) {
  WriteMsg("Including list " + fileName + "...\r\n");
  platform::TextReader reader;
  if (reader.Open(fileName) != platform::kDosOk) Fatal("List not found: " + fileName);
  std::string line;
  while (reader.ReadLine(&line)) {
    std::string entry = TrimBlanks(line);
    if (entry.empty() || entry[0] == ';') continue;
    list.Insert(upper ? UpperStr(entry) : entry);
  }
  if (reader.Error() != platform::kDosOk) Fatal("List not found: " + fileName);
  reader.Close();
}

// SKIPFILE, CUTWORD and the like: the value after the keyword, or '@' and a
// list file; an empty value adds nothing.
void AddRestToList(const ConfigLine& line, TSortedStrings& list, size_t maxLen) {
  std::string value = line.Rest();
  if (value.empty()) return;
  if (IsListFileValue(value)) {
    ReadListFile(TrimBlanks(line.OrigRest().substr(1)), list);
    return;
  }
  list.Insert(Cut(value, maxLen));
}

// IGNORENETMAIL and the like: up to 33 address words, each checked, or '@'
// and a list file (whose entries are not checked).
void AddAddressWords(const ConfigLine& line, TSortedStrings& list, bool listFile) {
  if (listFile && IsListFileValue(line.Word(2))) {
    ReadListFile(line.OrigWord(2).substr(1), list);
    return;
  }
  for (int n = 2; n <= 34; ++n) {
    std::string word = Cut(line.Word(n), 30);
    if (word.empty()) break;
    line.Reader().CheckAddress(word);
    list.Insert(word);
  }
}

// A path value: as written, separator added, checked.
std::string PathValue(const std::string& written) {
  std::string path = EnsureBackslash(written);
  CheckPath(path);
  return path;
}

struct Choice {
  const char* word;
  uint8_t value;
};

// A keyword whose word 2 must be one of the choices; anything else is fatal.
void SetChoice(const ConfigLine& line, uint8_t& field, std::initializer_list<Choice> choices,
               const std::string& error, std::string_view delims = " =") {
  std::string value = line.Word(2, delims);
  for (const Choice& c : choices)
    if (value == c.word) {
      field = c.value;
      return;
    }
  Fatal(error + value);
}

// A number keyword: taken only when it converts and lies in [lo, hi].
template <typename T>
void SetNumber(const ConfigLine& line, T& field, int32_t lo, int32_t hi) {
  int32_t v = 0;
  if (TextToLong(line.Word(2), &v) && v >= lo && v <= hi) field = static_cast<T>(v);
}

// The character right after position pos of the option text, up to maxLen
// characters and the first blank.
std::string OptionText(const std::string& text, size_t pos, size_t maxLen) {
  std::string s = text.substr(std::min(pos, text.size()), maxLen);
  size_t blank = s.find(' ');
  if (blank != std::string::npos) s.erase(blank);
  return s;
}

void ReadResultRule(const ConfigLine& line, std::vector<std::unique_ptr<TResultRule>>& list) {
  auto rule = std::make_unique<TResultRule>();
  rule->AreaMask = Cut(line.Word(2));
  std::string dir = line.OrigWord(3);
  if (!dir.empty()) rule->Dir = PathValue(dir);
  for (int i = 0; i < 5; ++i) rule->UseFields[i] = Settings.UseFields[i];
  rule->ResultExist = Settings.ResultExist;

  const std::string& up = line.Up();
  const std::string& orig = line.Orig();
  auto find = [&](const char* option) { return up.find(option); };
  constexpr size_t npos = std::string::npos;

  size_t t = find("$T");
  if (t != npos) {
    rule->TicFlag = 1;
    // The first word after $T is the TIC area, unless it is the next option.
    std::string area = GetWord(1, std::string_view(up).substr(t + 2), " ");
    if (!area.empty() && area[0] != '$') rule->TicArea = Cut(area);
  }
  if (find("$D+") != npos) rule->UpdateDescription = kRuleOn;
  if (find("$D-") != npos) rule->UpdateDescription = kRuleOff;
  if (find("$F+") != npos) rule->UpdateFilesBbs = kRuleOn;
  if (find("$F-") != npos) rule->UpdateFilesBbs = kRuleOff;

  size_t md = find("$MD");
  if (md != npos) {
    Settings.FieldsGiven = 1;
    char c = md + 3 < up.size() ? up[md + 3] : '\0';
    switch (c) {
      case '+': rule->DescriptorMode = kDescriptorNorm; break;
      case '-': rule->DescriptorMode = kDescriptorNo; break;
      case 'C': rule->DescriptorMode = kDescriptorCopy; break;
      case 'M': rule->DescriptorMode = kDescriptorMove; break;
      default: rule->DescriptorMode = kDescriptorUnset; break;
    }
    if (c != '-') rule->DescriptorName = Cut(OptionText(orig, md + 4, kMaxStr));
  }

  size_t p = find("$P");
  if (p != npos) {
    Settings.FieldsGiven = 1;
    for (uint8_t& f : rule->UseFields) f = 0;
    std::string letters = OptionText(up, p + 2, 6);
    if (letters.find('F') != npos) rule->UseFields[kFieldFrom] = 1;
    if (letters.find('T') != npos) rule->UseFields[kFieldTo] = 1;
    if (letters.find('S') != npos) rule->UseFields[kFieldSubj] = 1;
    if (letters.find('I') != npos) rule->UseFields[kFieldInfo] = 1;
  }

  size_t a = find("$A");
  if (a != npos) {
    std::string type = OptionText(up, a + 2, 4);
    if (!type.empty() && type.back() == '+') {
      type.pop_back();
      rule->APlus = 1;
    }
    rule->ArchiveType = type;
  }

  size_t e = find("$E");
  if (e != npos) {
    std::string mode = OptionText(up, e + 2, 6);
    if (mode.find('R') != npos) rule->ResultExist = kResultRename;
    else if (mode.find('S') != npos) rule->ResultExist = kResultSkip;
    else if (mode.find('O') != npos) rule->ResultExist = kResultOverwrite;
  }

  size_t mf = find("$MF");
  if (mf != npos) {
    std::string mask = OptionText(up, mf + 3, 14);
    if (mask.empty()) Fatal("Parameter need: " + up);
    rule->FileMask = mask;
  }

  if (find("$R") != npos) {
    rule->RemoveMsg = 1;
    Settings.RemoveGiven = 1;
    if (t == npos) Fatal("Can't use $R without $T!");
  }
  list.push_back(std::move(rule));
}

void ReadTicMode(const ConfigLine& line) {
  const char* delims = " ,=";
  std::string mode = line.Word(2, delims);
  if (mode.empty()) Fatal("'TicMode' keyword needs more parameters!");
  SetChoice(line, Settings.TicMode, {{"FAKE", kTicFake}, {"HATCH", kTicHatch}, {"NO", kTicNo}},
            "Incorrect parameter: ", delims);
  if (Settings.TicMode == kTicNo) return;
  std::string address = Cut(line.Word(3, delims));
  line.Reader().CheckAddress(address);
  Settings.TicAddress = address;
  std::string dir = line.OrigWord(4, delims);
  Settings.TicPath = dir.empty() ? dir : PathValue(dir);
}

void ReadTicAreaName(const ConfigLine& line) {
  std::string area = line.Word(2, " ,=");
  if (area.empty()) Fatal("'TicAreaName' keyword needs more parameters!");
  // The masks are the words after the first of the value, split at blanks
  // and commas only: in "AREA=X M" the first word is "AREA=X".
  std::string value = line.Rest();
  for (int n = 2; n <= 32; ++n) {
    std::string mask = Cut(GetWord(n, value, " ,"), 30);
    if (mask.empty()) break;
    auto pair = std::make_unique<TTicAreaPair>();
    pair->EchoArea = mask;
    pair->TicArea = Cut(area);
    TicAreaNameList.push_back(std::move(pair));
  }
}

void ReadDescriptorMode(const ConfigLine& line) {
  std::string rest = line.Rest();
  uint8_t mode;
  if (rest.find("NORM") != std::string::npos) mode = kDescriptorNorm;
  else if (rest.find("COPY") != std::string::npos) mode = kDescriptorCopy;
  else if (rest.find("MOVE") != std::string::npos) mode = kDescriptorMove;
  else if (rest.find("NO") != std::string::npos) mode = kDescriptorNo;
  else return;
  Settings.DescriptorMode = mode;
  if (mode == kDescriptorCopy || mode == kDescriptorMove) {
    std::string name = GetWord(2, line.OrigRest(), " =");
    if (name.size() >= 13) Fatal("Filename too long: " + name);
    Settings.DescriptorName = name;
  }
}

void ReadUseFields(const ConfigLine& line) {
  static const char* const kFields[] = {"SUBJ", "FROM", "TO", "AREA", "INFO"};
  static const int kIndex[] = {kFieldSubj, kFieldFrom, kFieldTo, kFieldArea, kFieldInfo};
  for (int i = 0; i < 5; ++i) {
    if (line.Up().find(kFields[i]) == std::string::npos) continue;
    for (uint8_t& f : Settings.UseFields) f = 0;
    Settings.UseFields[kIndex[i]] = 1;
    Settings.FieldsGiven = 1;
    return;
  }
  Fatal("Unknown field in command: " + line.Up());
}

void ReadFakeTag(const ConfigLine& line) {
  std::string tag = Cut(line.Word(2, " "), 40);
  if (tag.empty()) tag = "VELDRIM";
  while (!tag.empty() && tag.back() == '.') tag.pop_back();
  Settings.FakeTag = tag;
}

void ReadInclude(const ConfigLine& line) { line.Reader().Include(line.OrigRest()); }

const std::map<std::string, Handler>& Handlers() {
  static const std::map<std::string, Handler> table = [] {
    std::map<std::string, Handler> h;
    for (const auto& entry : std::initializer_list<std::pair<const char*, std::string TSettings::*>>{
             {"UUE_PATH", &TSettings::UuePath}, {"DUPE_PATH", &TSettings::DupePath},
             {"TEMP_PATH", &TSettings::TempPath}, {"RESULT_PATH", &TSettings::ResultPath},
             {"BAD_PATH", &TSettings::BadPath}, {"FLAGS_PATH", &TSettings::FlagsPath},
             {"TEMPORARYBADPATH", &TSettings::TemporaryBadPath}}) {
      auto field = entry.second;
      h[entry.first] = [field](const ConfigLine& l) { Settings.*field = PathValue(l.OrigWord(2)); };
    }
    // File names and programs keep the case they were written in.
    for (const auto& entry : std::initializer_list<std::pair<const char*, std::string TSettings::*>>{
             {"READYLIST", &TSettings::ReadyList}, {"LOGFILE", &TSettings::LogFile},
             {"LASTDECODEDLIST", &TSettings::LastDecodedList},
             {"TICTEMPLATE", &TSettings::TicTemplate},
             {"HATCHTEMPLATE", &TSettings::HatchTemplate},
             {"DECODERNAME", &TSettings::DecoderName},
             {"ALTDECODERNAME", &TSettings::AltDecoderName},
             {"PROCESSFILE", &TSettings::ProcessFile},
             {"COMPRESSFILE", &TSettings::CompressFile}}) {
      auto field = entry.second;
      h[entry.first] = [field](const ConfigLine& l) { Settings.*field = l.OrigWord(2); };
    }
    for (const auto& entry :
         std::initializer_list<std::tuple<const char*, uint8_t TSettings::*, bool>>{
             {"CREATEDIRS", &TSettings::CreateDirs, true},
             {"ENABLEREPACK", &TSettings::EnableRepack, true},
             {"REPACKNETMAIL", &TSettings::RepackNetmail, true},
             {"CHECKUUCODE", &TSettings::CheckUuCode, true},
             {"SCANDAMAGED", &TSettings::CheckUuCode, true},
             {"INTERNALDECODER", &TSettings::InternalDecoder, true},
             {"CUTNUMBERS", &TSettings::CutNumbers, true},
             {"DIZINFO", &TSettings::DizInfo, true},
             {"USEMESSAGEDATE", &TSettings::UseMessageDate, true},
             {"UPDATEFILESBBS", &TSettings::UpdateFilesBbs, true},
             {"UPDATEDESCRIPTION", &TSettings::UpdateDescription, true},
             {"REARCHKNOWN", &TSettings::RearchKnown, true},
             {"CORRECTFILETIME", &TSettings::CorrectFileTime, true},
             {"DELETEAFTERSCAN", &TSettings::DeleteAfterScan, true},
             {"ERASEBADDECODED", &TSettings::EraseBadDecoded, true},
             {"ERASEAFTERDECODING", &TSettings::EraseAfterDecoding, true},
             {"CREATEBACKUP", &TSettings::CreateBackup, false},
             {"KEEPSEENBY", &TSettings::KeepSeenBy, false},
             {"KEEPKLUDGES", &TSettings::KeepKludges, false}}) {
      auto field = std::get<1>(entry);
      bool yes = std::get<2>(entry);
      h[std::get<0>(entry)] = [field, yes](const ConfigLine& l) {
        Settings.*field = yes ? (l.Word(2) == "YES") : (l.Word(2) != "NO");
      };
    }
    for (const char* kw : {"VIEWER", "EDITOR", "EXTFILE", "PALETTE"})
      h[kw] = [](const ConfigLine&) {};

    h["PKT_PATH"] = [](const ConfigLine& l) {
      std::string value = TrimBlanks(l.OrigWord(2));
      if (value.empty()) return;
      // Directories keep the case they were written in, from a list file too.
      if (!IsListFileValue(value)) {
        PktPathList.Insert(EnsureBackslash(value));
        return;
      }
      // A listed directory is a directory as well: without its separator
      // it would become a mask beside it.
      TSortedStrings listed;
      ReadListInto(value.substr(1), listed, false);
      for (const std::string& dir : listed) PktPathList.Insert(EnsureBackslash(dir));
    };
    h["LOGGING"] = [](const ConfigLine& l) {
      std::string v = l.Word(2);
      Settings.Logging = v == "NORM" ? kLoggingNorm : v == "FULL" ? kLoggingFull : kLoggingNone;
    };
    h["SECTIONEXIST"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.SectionExist,
                {{"OVERWRITE", kSectionOverwrite},
                 {"APPEND", kSectionAppend},
                 {"RENAME", kSectionRename},
                 {"SKIP", kSectionSkip}},
                "Incorrect parameter: ");
    };
    h["DUPECHECK"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.DupeCheck, {{"NO", kDupeCheckNo}, {"IGNORE", kDupeCheckIgnore}, {"MOVE", kDupeCheckMove}},
                "Incorrect parameter: ");
    };
    h["BADSCANMODE"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.BadScanMode, {{"MODE1", kBadScanMode1}, {"MODE2", kBadScanMode2}}, "Incorrect mode: ");
    };
    h["TWITCHECKMODE"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.TwitCheckMode, {{"NO", kTwitCheckNorm}, {"FULL", kTwitCheckFull}, {"NORM", kTwitCheckNorm}},
                "Incorrect mode: ");
    };
    h["RESULTEXIST"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.ResultExist, {{"OVERWRITE", kResultOverwrite}, {"RENAME", kResultRename}, {"SKIP", kResultSkip}},
                "Incorrect parameter: ");
    };
    h["COPYDESCRIPTION"] = [](const ConfigLine& l) {
      SetChoice(l, Settings.CopyDescription, {{"NO", kCopyDescNo}, {"YES", kCopyDescYes}, {"INDEX", kCopyDescIndex}},
                "Incorrect parameter: ");
      if (Settings.CopyDescription != kCopyDescNo) {
        std::string dir = l.OrigWord(3);
        Settings.CopyDescriptionPath = dir.empty() ? dir : PathValue(dir);
      }
    };
    h["POSTSTAT"] = [](const ConfigLine& l) {
      std::string v = l.Word(2);
      if (v == "FILE") Settings.PostStat = kPostStatFile;
      else if (v == "MSG") Settings.PostStat = kPostStatMsg;
      else if (v == "NO") Settings.PostStat = kPostStatNo;
      else Fatal("Unknown parameter in keyword: " + l.Up());
      if (Settings.PostStat == kPostStatNo) return;
      Settings.PostStatAddress = Cut(l.Word(3));
      std::string dir = l.OrigWord(4);
      Settings.PostStatPath = dir.empty() ? dir : PathValue(dir);
    };
    h["FAKEUUEMODE"] = [](const ConfigLine& l) {
      std::string v = l.Word(2);
      if (v == "YES") Settings.FakeUueMode = kFakeUueYes;
      else if (v == "SINGLE") Settings.FakeUueMode = kFakeUueSingle;
    };
    h["DESCRIPTORMODE"] = ReadDescriptorMode;
    h["USEFIELDS"] = ReadUseFields;
    h["TICMODE"] = ReadTicMode;
    h["TICAREANAME"] = ReadTicAreaName;
    h["TICPASSWORD"] = [](const ConfigLine& l) { Settings.TicPassword = Cut(l.Word(2), 30); };
    h["IGNORENETMAIL"] = [](const ConfigLine& l) { AddAddressWords(l, IgnoreNetmailList, true); };
    h["IGNOREPACKET"] = [](const ConfigLine& l) { AddAddressWords(l, IgnorePacketList, true); };
    h["TWITADDRESS"] = [](const ConfigLine& l) { AddAddressWords(l, TwitAddressList, true); };
    h["DISABLEREPACK"] = [](const ConfigLine& l) {
      AddAddressWords(l, DisableRepackList, false);
    };
    h["TWITSUBJ"] = [](const ConfigLine& l) { AddRestToList(l, TwitSubjList, 30); };
    h["TWITNAME"] = [](const ConfigLine& l) { AddRestToList(l, TwitNameList, 30); };
    h["TWITLIST"] = [](const ConfigLine& l) { ReadListFile(l.OrigRest(), TwitNameList); };
    h["DISABLEAUTOCREATE"] = [](const ConfigLine& l) {
      AddRestToList(l, DisableAutoCreateList, 30);
    };
    h["SKIPFILE"] = [](const ConfigLine& l) { AddRestToList(l, SkipFileList, 128); };
    h["CUTWORD"] = [](const ConfigLine& l) { AddRestToList(l, CutWordList, 128); };
    h["FAKEUUEAREA"] = [](const ConfigLine& l) { AddRestToList(l, FakeUueAreaList, 128); };
    h["EXCLUDEAREA"] = [](const ConfigLine& l) {
      if (Settings.ScanAreaGiven) Fatal("You can't use ExcludeArea and ScanArea at the same time");
      AddRestToList(l, AreaList, 128);
    };
    h["SCANAREA"] = [](const ConfigLine& l) {
      if (!Settings.ScanAreaGiven && !AreaList.empty())
        Fatal("You can't use ScanArea and ExcludeArea at the same time");
      Settings.ScanAreaGiven = 1;
      AddRestToList(l, AreaList, 128);
    };
    h["PKT_EXTENSIONS"] = [](const ConfigLine& l) {
      for (int n = 2; n <= 35; ++n) {
        std::string ext = Cut(l.Word(n, " ,="), 3);
        if (!ext.empty()) PktExtensionsList.Insert(ext);
      }
    };
    h["FAKETAG"] = ReadFakeTag;
    h["ADDTAG"] = ReadFakeTag;
    h["CHANGEADDRESS"] = [](const ConfigLine& l) { Settings.ChangeAddress = Cut(l.Rest(), 25); };
    h["AUTOCREATERESULT"] = [](const ConfigLine& l) {
      std::string dir = l.OrigRest();
      Settings.AutoCreateGiven = 1;
      CheckPath(dir);
      Settings.AutoCreateResult = EnsureBackslash(dir);
    };
    h["LONGDESCCHAR"] = [](const ConfigLine& l) { Settings.LongDescChar = Cut(l.Rest()); };
    h["ZEROCOUNTER"] = [](const ConfigLine& l) {
      Settings.ZeroCounter = Cut(TrimBlanks(l.Word(2)) + " ", 20);
    };
    h["UD_EXTENSION"] = [](const ConfigLine& l) { Settings.UdExtension = Cut(l.Word(2), 3); };
    // Arguments handed to a program keep their case: -i and -I differ.
    h["DECODERPARAMS"] = [](const ConfigLine& l) {
      Settings.DecoderParams = Cut(l.OrigRest());
      Settings.MergeFirst = l.Rest().find("%M ") != std::string::npos;
    };
    h["ALTDECODERPARAMS"] = [](const ConfigLine& l) {
      Settings.AltDecoderParams = Cut(l.OrigRest());
      Settings.MergeFirst = l.Rest().find("%M ") != std::string::npos;
    };
    h["DAYS2KEEP"] = [](const ConfigLine& l) { SetNumber(l, Settings.Days2Keep, 1, 360); };
    h["CHECKDEEP"] = [](const ConfigLine& l) { SetNumber(l, Settings.CheckDeep, 2, 250); };
    h["DAMAGEDDEEP"] = h["CHECKDEEP"];
    h["IDENTFILL"] = [](const ConfigLine& l) { SetNumber(l, Settings.IdentFill, 3, 250); };
    h["INCLUDE"] = ReadInclude;
    h["RESULTDIR"] = [](const ConfigLine& l) { ReadResultRule(l, ResultDirList); };
    h["RESULTRULES"] = [](const ConfigLine& l) { ReadResultRule(l, ResultRulesList); };
    return h;
  }();
  return table;
}

// Keeps the include depth right whichever way a file's reading ends.
struct IncludeLevel {
  explicit IncludeLevel(int& depth) : depth_(depth) { ++depth_; }
  ~IncludeLevel() { --depth_; }
  int& depth_;
};

}  // namespace

void CreateConfigLists() { DisposeConfigLists(); }

void DisposeConfigLists() {
  for (TSortedStrings* list :
       {&SkipFileList, &IgnorePacketList, &DisableRepackList, &FakeUueAreaList, &PktPathList,
        &AreaList, &PktExtensionsList, &TwitSubjList, &TwitNameList, &TwitAddressList,
        &CutWordList, &DisableAutoCreateList, &IgnoreNetmailList})
    list->clear();
  ResultRulesList.clear();
  ResultDirList.clear();
  TicAreaNameList.clear();
}

namespace {

// The sysop must learn which file was tried: the program directory is
// VELDRIM_DIR or the executable's, and a mistyped one is easy to miss.
[[noreturn]] void ConfigFileError(const std::string& fileName) {
  Fatal("Error reading configuration file!",
        "Configuration file: " + platform::GetEnv()->HostPath(fileName));
}

void TConfigReader::Include(const std::string& name) {
  if (!platform::FileExists(name)) Fatal("Config include file not found: \"" + name + "\"");
  if (depth_ > kMaxIncludeDepth) Fatal("Config include nested too deep: \"" + name + "\"");
  Read(name);
}

void TConfigReader::CheckAddress(const std::string& value) const {
  if (value.empty()) Fatal("Address can't be empty! ('" + keyword_ + "')");
  for (char c : value) {
    bool ok = c == '!' || c == '*' || c == '.' || c == '/' || c == ':' || (c >= '0' && c <= '9');
    if (!ok)
      Fatal("Invalid characters in address definition: " + value + "! ('" + keyword_ + "')");
  }
}

void TConfigReader::Read(const std::string& fileName) {
  IncludeLevel level(depth_);
  platform::TextReader reader;
  if (reader.Open(fileName, 8192) != platform::kDosOk) ConfigFileError(fileName);
  WriteMsg("Config: " + platform::ShownPath(fileName) + "...\r\n");

  // What a "##" line repeats: words 1 to 3 of the last other line of this file.
  std::string prefixUp, prefixOrig;
  std::string raw;
  for (int number = 1; reader.ReadLine(&raw, kMaxConfigLine); ++number) {
    std::string written = TrimBlanks(TabsToSpaces(raw, 8));
    if (written.empty() || written[0] == ';') continue;
    ConfigLine line(*this, written);
    if (line.Keyword() == "##") {
      line.Set(TrimBlanks(prefixOrig + written.substr(written.find("##") + 2)));
      if (line.Empty()) continue;
    } else {
      line.Prefix(&prefixUp, &prefixOrig);
    }
    // Lines for other platforms: only "%DOS%" lines are ours.
    if (line.Up()[0] == '%') {
      if (line.Keyword() != "%DOS%") continue;
      line.Set(TrimBlanks(line.Orig().substr(5)));
      if (line.Empty()) continue;
    }
    auto it = Handlers().find(line.Keyword());
    if (it == Handlers().end())
      Fatal("Unknown keyword in line (" + std::to_string(number) + "): \"" + line.Keyword() +
            "\" !");
    keyword_ = line.Keyword();
    it->second(line);
  }
  if (reader.Error() != platform::kDosOk) ConfigFileError(fileName);
  reader.Close();
}

}  // namespace

void ReadConfig(const std::string& fileName) {
  TConfigReader reader;
  reader.Read(fileName);
}

void CheckPath(const std::string& dir) {
  if (dir.empty() || Settings.NoCheck) return;
  // The directory's own attributes: looking up a name inside it would read
  // the whole directory, and a base holds tens of thousands of files.
  std::string path = dir;
  while (path.size() > 1 && platform::IsSeparator(path.back()) && path[path.size() - 2] != ':')
    path.pop_back();
  uint8_t attr = 0;
  const int err = platform::GetEnv()->GetAttr(path, &attr);
  if (err == platform::kDosOk ? (attr & platform::kAttrDirectory) != 0
                              : err != platform::kDosFileNotFound && err != platform::kDosPathNotFound)
    return;
  if (Settings.CreateDirs) CreateDirPath(dir);
  else Fatal("Path not found: " + dir);
}

void CreateDirPath(const std::string& dir) {
  platform::Env* env = platform::GetEnv();
  // Every level in turn: each prefix that ends before a separator (a
  // leading one kept, a drive "X:" skipped), and the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !platform::IsSeparator(dir[i])) continue;
    std::string level = dir.substr(0, i);
    if (level.back() == ':' || platform::IsSeparator(level.back())) continue;
    env->MakeDir(level);
  }
  WriteColored("\xFE Created dir: " + dir + "\r\n", kColorInfo);
}

void ReadListFile(const std::string& fileName, TSortedStrings& list) {
  ReadListInto(fileName, list, true);
}
