/*
 * Builds a netmail message that asks the sender of an incomplete file to post the absent sections
 * again. RepostRequest prepares it: it matches the sender's address against the AKA list to find
 * our own address and perhaps a template, fills the dialog record and passes the result to
 * WriteRepostMessage. That function writes header, control lines and the expanded template into a
 * temporary, which gets its message number last. AbsentRanges produces the text for the template's
 * list, and RepostSetup edits the settings and the AKA file on which all this depends.
 */
#include "viewer/repost_request.h"

#include "base/base_lock.h"
#include "base/section_temp.h"
#include "base/stored_msg.h"
#include "common/address.h"
#include "common/masks.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "viewer/dialogs.h"
#include "viewer/screen_services.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"

using namespace tui;

namespace {

constexpr size_t kLineMax = 255;
constexpr int32_t kConfirmRepostRequest = 0x04;
// Our own temporaries in the netmail directory, apart from the decoder's.
constexpr char kRepostTempPattern[] = "VLDQ%03x.$$$";
// The three question marks cover the three hex digits of the pattern, as in VLDQ00a.$$$ for 10; if
// one of the two changes, the other must follow, or leftovers are no longer found.
constexpr char kRepostTempMask[] = "VLDQ???.$$$";

// Every part given: a part the parse leaves at -1 means the text is no
// address.
bool ParseFullAddress(const std::string& text, FidoAddress* out) {
  *out = ParseAddress(text);
  return out->Zone >= 0 && out->Net >= 0 && out->Node >= 0 && out->Point >= 0;
}

void ErrorBox(const std::string& text) { MessageBox("\x03" + text, mfError | mfOKButton); }

// A value from mail as it goes into a message line: a CR or LF in a
// sender's name would start a line of the stranger's own (a kludge that
// reroutes the request), so control bytes become blanks.
std::string PlainText(std::string value) {
  // The cast matters where char is signed: a letter from 0x80 up would be negative there, count as
  // less than 0x20 and be blanked.
  for (char& c : value)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return value;
}

}  // namespace

// A bare name is placed in the program directory; a name with a directory part is returned as it
// is, so applying this twice to a path does no harm.
std::string InProgramDir(const std::string& name) {
  if (!DirPart(name).empty()) return name;
  return platform::GetEnv()->ProgramDir() + name;
}

// Each line holds a mask, our address and, if wanted, a template, parted by blanks. A line with
// one word is dropped; with two, Template stays empty and RepostRequest keeps the template of the
// setup. A file that can't be opened gives an empty list, which RepostRequest then reports as an
// AKA match error.
std::vector<TAkaMatchEntry> LoadAkaMatch(const std::string& akaMatchPath) {
  std::vector<TAkaMatchEntry> list;
  platform::TextReader in;
  if (in.Open(akaMatchPath, 1024) != 0) return list;
  std::string line;
  while (in.ReadLine(&line, kLineMax)) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';') continue;
    TAkaMatchEntry e{GetWord(1, line, " "), GetWord(2, line, " "), GetWord(3, line, " ")};
    if (!e.Mask.empty() && !e.Aka.empty()) list.push_back(std::move(e));
  }
  in.Close();
  return list;
}

// The first match wins, so the order of the file decides: a narrow mask must stand before a wide
// one that covers it too. The result points into list and is valid just as long as that vector
// lives unchanged.
const TAkaMatchEntry* FindAkaMatch(const std::vector<TAkaMatchEntry>& list,
                                   const std::string& addressText) {
  FidoAddress a = ParseAddress(addressText);
  for (const TAkaMatchEntry& e : list) {
    FidoAddress m = ParseAddress(e.Mask);
    if (AddressMatches(a.Zone, a.Net, a.Node, a.Point, m.Zone, m.Net, m.Node, m.Point)) return &e;
  }
  return nullptr;
}

std::vector<std::string> AbsentRanges(TIndexRecord& record) {
  std::vector<std::string> ranges;
  if (record.IsComplete()) return ranges;
  // A total of 0 means that the number of sections isn't known; the walk then goes up to 9999,
  // which still fits the uint16_t that FindSection gets.
  int last = record.TotalSections != 0 ? record.TotalSections : 9999;
  bool gap = false;
  int first = 0;
  for (int n = 1; n <= last; ++n) {
    if (record.FindSection(static_cast<uint16_t>(n)) != nullptr) {
      if (gap) {
        // n is the first section present after the gap, so the gap ends at n - 1; a gap of one
        // section is written as a single number.
        ranges.push_back(first == n - 1 ? std::to_string(first)
                                        : std::to_string(first) + "-" + std::to_string(n - 1));
        gap = false;
      }
    } else if (!gap) {
      gap = true;
      first = n;
    }
  }
  if (gap) ranges.push_back(std::to_string(first) + "-???");
  return ranges;
}

// Writes the full lines itself and leaves the last one in *line for the caller to write. absent
// must not be empty, because its front is taken unchecked. A line of exactly 40 characters still
// takes ", 2-4" and becomes 45; the next range then begins a new line.
void WriteAbsentList(TTextStream& out, const std::vector<std::string>& absent, std::string* line) {
  *line = Cut(absent.front(), kLineMax);
  for (size_t i = 1; i < absent.size(); ++i) {
    // The length is tested before each join, so a line may pass 40.
    if (line->size() > 40) {
      out.WriteLine(*line);
      *line = Cut(absent[i], kLineMax);
    } else {
      *line = Cut(*line + ", " + absent[i], kLineMax);
    }
  }
}

std::string ReplaceTemplateTokens(const std::string& line, const TTemplateValues& values,
                                  bool lineIsList) {
  // The line as pieces of template text and of inserted values; only the
  // template's pieces are searched, so a file or sender name that holds a
  // token stays as it is.
  struct Piece {
    std::string text;
    bool fromTemplate;
  };
  // A list line starts as inserted text, so no token is looked for in it and it comes back
  // unchanged apart from the cut.
  std::vector<Piece> pieces{{Cut(line, kLineMax), !lineIsList}};
  const std::pair<const char*, const std::string*> tokens[] = {
      {"@OrigDate@", &values.OrigDate},   {"@Echo@", &values.Echo},
      {"@File@", &values.File},           {"@SysopName@", &values.SysopName},
      {"@SenderName@", &values.SenderName}, {"@SysopAddress@", &values.SysopAddress},
  };
  // Each token is replaced once per line, at its first place in the template's text; the break
  // after a replacement moves on to the next token.
  for (const auto& [token, value] : tokens) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!pieces[i].fromTemplate) continue;
      size_t at = pieces[i].text.find(token);
      if (at == std::string::npos) continue;
      std::string after = pieces[i].text.substr(at + std::string(token).size());
      pieces[i].text.resize(at);
      // "Re: @File@ now" becomes "Re: ", the value and " now". The rest keeps fromTemplate set, so
      // later tokens are still found in it, while the value in the middle is closed to them.
      pieces.insert(pieces.begin() + static_cast<long>(i) + 1,
                    {Piece{PlainText(*value), false}, Piece{after, true}});
      // The line holds at most 255 characters after every replacement.
      size_t total = 0;
      for (size_t k = 0; k < pieces.size(); ++k) {
        // The piece that crosses the limit is shortened and those after it are dropped: with 10
        // characters before a value of 250, the value keeps 245 and the text behind it is lost.
        if (total + pieces[k].text.size() > kLineMax) {
          pieces[k].text.resize(kLineMax - total);
          pieces.resize(k + 1);
          break;
        }
        total += pieces[k].text.size();
      }
      break;
    }
  }
  std::string out;
  for (const Piece& p : pieces) out += p.text;
  return out;
}

// Returns true once the message has its number. The addresses and the zone question are settled
// before the temporary is made, so a refusal there leaves nothing on disk. Failures show their own
// box; a No to the zone question returns false without one.
bool WriteRepostMessage(const std::string& toName, const std::string& fromName,
                        const std::string& fromAddr, const std::string& toAddr,
                        const std::string& origDate, const std::string& area,
                        const std::string& fileName, const std::string& subj,
                        const std::string& templatePath, const std::vector<std::string>& absent,
                        uint16_t flags, uint16_t otherFlags) {
  TMsgHeader header;
  SetMsgText(header.fromUserName, fromName);
  SetMsgText(header.toUserName, toName);
  SetMsgText(header.subject, subj);
  SetMsgText(header.DateTime, MsgDateNow());
  FidoAddress from, to;
  if (!ParseFullAddress(fromAddr, &from)) {
    ErrorBox("Incorrect address: " + fromAddr);
    return false;
  }
  // Narrowing is done after the parse check, since a part left at -1 would turn into 65535 here.
  header.origZone = static_cast<uint16_t>(from.Zone);
  header.origNet = static_cast<uint16_t>(from.Net);
  header.origNode = static_cast<uint16_t>(from.Node);
  header.origPoint = static_cast<uint16_t>(from.Point);
  if (!ParseFullAddress(toAddr, &to)) {
    ErrorBox("Incorrect address: " + toAddr);
    return false;
  }
  header.destZone = static_cast<uint16_t>(to.Zone);
  header.destNet = static_cast<uint16_t>(to.Net);
  header.destNode = static_cast<uint16_t>(to.Node);
  header.destPoint = static_cast<uint16_t>(to.Point);
  header.Attribute = flags;
  if (header.destZone != header.origZone &&
      MessageBox("\x03Zones don't match. Do you wish to send request anyway?",
                 mfConfirmation | mfYesButton | mfNoButton) != cmYes)
    return false;

  // Written under a temporary name and given its number only when whole,
  // so a tosser never sends half a request.
  const std::string dir = EnsureBackslash(ViewerSetup.NetmailPath);
  TSectionTemp msg(dir, 1024, kRepostTempPattern);
  if (!msg.Ok()) {
    ErrorBox("Error writting message file!");
    return false;
  }
  TTextStream& out = msg.Stream();
  // The header's bytes must come first and the control lines next, ahead of the text from the
  // template.
  std::string bytes = header.Bytes();
  out.Write(bytes.data(), bytes.size());
  WriteAddressKludges(out, header);
  if (otherFlags & 1) out.WriteLine("\x01" "FLAGS DIR");
  out.WriteLine("\x01MSGID " + fromAddr + MsgIdSerial());
  out.WriteLine(std::string("\x01") + kRepostPid);

  platform::TextReader tpl;
  if (tpl.Open(templatePath, 1024) != 0) {
    ErrorBox("Error reading template file!");
    return false;  // the temporary is erased
  }
  // Filled by position, so the order here has to follow the members of TTemplateValues.
  const TTemplateValues values{origDate, area, fileName, fromName, toName, fromAddr};
  std::string line;
  while (tpl.ReadLine(&line, kLineMax)) {
    // Lines that begin with ";;" are remarks of the template's author and don't go into the
    // message. The comparison also holds for an empty or one-character line, which simply doesn't
    // match.
    if (line.compare(0, 2, ";;") == 0) continue;
    // @List@ claims the whole line: other text beside it is lost, and an empty list leaves a blank
    // line.
    bool isList = line.find("@List@") != std::string::npos;
    if (isList) {
      if (absent.empty()) {
        line.clear();
      } else {
        // Afterwards line holds the last part of the list, which the WriteLine below puts out like
        // an ordinary line.
        WriteAbsentList(out, absent, &line);
      }
    }
    out.WriteLine(ReplaceTemplateTokens(line, values, isList));
  }
  bool readFailed = tpl.Error() != 0;
  tpl.Close();
  // A read error ends the loop just as the end of the template does; without this check, a request
  // cut short would be published as a whole one.
  if (readFailed) {
    ErrorBox("Error reading template file!");
    return false;
  }
  std::string placed;
  // The writes above aren't checked one by one, so the state of the temporary is asked here,
  // before it can get a message number.
  if (!msg.Ok() || !PublishNextMsg(msg, dir, &placed)) {
    ErrorBox("Error writting message file!");
    return false;
  }
  return true;
}

void RemoveStaleRepostTemps(const std::string& netmailDir) {
  // Glimmer keeps no log: the removal says nothing.
  RemoveStaleTemporaries(EnsureBackslash(netmailDir), kRepostTempMask, BeginsAsMsgHeader);
}

// Erases the files of the sections and of their duplicates from UuePath; the records themselves
// stay as they are.
void EraseSectionList(const std::vector<std::unique_ptr<TSectionRecord>>& sections) {
  for (const auto& s : sections) {
    EraseFileWithStatus(ViewerConfig.UuePath + s->FileName);
    for (const auto& d : s->Dupes) EraseFileWithStatus(ViewerConfig.UuePath + d->FileName);
  }
}

// Loads the settings and the AKA file into one dialog record and takes them back on OK. Any other
// answer leaves both the settings and the file untouched.
void RepostSetup(const std::string& akaMatchPath) {
  TRepostSetupRecord rec;
  std::string aka;
  bool akaTooLong = false;
  if (platform::ReadWholeFile(akaMatchPath, &aka) == 0) {
    // A longer file is the sysop's own work: the memo shows its start, and
    // Save leaves the file alone rather than cut it.
    akaTooLong = aka.size() > kAkaMemoSize;
    if (akaTooLong) aka.resize(kAkaMemoSize);
  } else {
    // An AKA file that can't be read shows as an empty memo, so the first one can be typed in
    // here.
    aka.clear();
  }
  // At this point aka is no longer than kAkaMemoSize, which is what keeps the copy inside Memo.
  rec.MemoLength = static_cast<uint16_t>(aka.size());
  aka.copy(rec.Memo, aka.size());
  rec.UserName.Set(ViewerSetup.UserName);
  rec.NetmailPath.Set(ViewerSetup.NetmailPath);
  rec.TemplateFile.Set(ViewerSetup.TemplateFile);
  if (Application->ExecuteDialog(new TRepostSetupDialog, &rec) != cmOK) return;
  ViewerSetup.TemplateFile = InProgramDir(rec.TemplateFile.Get());
  ViewerSetup.NetmailPath = rec.NetmailPath.Get();
  ViewerSetup.UserName = rec.UserName.Get();
  if (akaTooLong) return;
  // The length comes back from the dialog, so it is held to the size of Memo before that many
  // characters are read from it.
  size_t n = rec.MemoLength <= kAkaMemoSize ? rec.MemoLength : kAkaMemoSize;
  platform::WriteFileAtomic(akaMatchPath, std::string(rec.Memo, n));  // not reported
}

// Checks what a request needs, one thing after another, and stops at the first that is lacking.
// Where the netmail path or the template is the trouble, the setup dialog opens and the request
// ends there; the user has to start it again afterwards.
void RepostRequest(const std::string& akaMatchPath, const TIndexRecord& record,
                   const std::vector<std::string>& absent) {
  if (absent.empty()) {
    MessageBox("\x03" "File already complete - request not needed!", mfInformation | mfOKButton);
    return;
  }
  if (ViewerSetup.NetmailPath.empty()) {
    RepostSetup(akaMatchPath);
    return;
  }
  std::string templatePath = ViewerSetup.TemplateFile;
  TRepostRequestRecord rec;
  rec.FromName.Set(ViewerSetup.UserName);
  // The point is written even when it is 0, as in 1:2/3.0, because WriteRepostMessage refuses an
  // address that lacks a part.
  std::string toAddr = std::to_string(record.FromZone) + ":" + std::to_string(record.FromNet) + "/" +
                       std::to_string(record.FromNode) + "." + std::to_string(record.FromPoint);
  rec.ToAddr.Set(toAddr);
  auto akas = LoadAkaMatch(akaMatchPath);
  // entry points into akas, so the list has to stay alive until the address and the template have
  // been taken from it.
  const TAkaMatchEntry* entry = FindAkaMatch(akas, rec.ToAddr.Get());
  if (!entry) {
    ErrorBox("AKA match error - check RepostRequest configuration!");
    return;
  }
  rec.FromAddr.Set(entry->Aka);
  // A template named in the matching AKA line goes before the one from the setup; either may be a
  // bare name, which the next step places in the program directory.
  if (!entry->Template.empty()) templatePath = entry->Template;
  templatePath = InProgramDir(templatePath);
  rec.ToName.Set(record.MsgFrom);
  rec.Subj.Set("Repost request of " + record.FileName);
  rec.Flags = 385;
  rec.OtherFlags = 0;  // "Direct" starts cleared
  if (!platform::FileExists(templatePath)) {
    ErrorBox("Template '" + templatePath + "' not found.");
    RepostSetup(akaMatchPath);
    return;
  }
  // With the confirmation off the prepared record goes out as it stands. With it on, the dialog
  // may change the record, which is why the call below reads names, addresses, subject and flags
  // back from rec.
  if ((ViewerSetup.Confirmations & kConfirmRepostRequest) &&
      Application->ExecuteDialog(new TRepostRequestDialog, &rec) != cmOK)
    return;
  if (WriteRepostMessage(rec.ToName.Get(), rec.FromName.Get(), rec.FromAddr.Get(), rec.ToAddr.Get(),
                         record.MsgDate, record.Area, record.FileName, rec.Subj.Get(), templatePath,
                         absent, rec.Flags, rec.OtherFlags))
    MessageBox("\x03Repost reqest successfully generated.", mfInformation | mfOKButton);
}
