#include "decoder/tic.h"

#include <memory>
#include <optional>
#include <string_view>

#include "base/base_lock.h"
#include "base/section_temp.h"
#include "common/console.h"
#include "common/copy_move.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/text_stream.h"
#include "common/version.h"
#include "decoder/file_crc.h"
#include "decoder/msg_text.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

constexpr size_t kTicBufSize = 1024;
constexpr uint32_t kLastTicNumber = 0xFFFFFFFF;  // never used: the counter is spent
constexpr int kMaxRenameTries = 64;  // names taken by someone else meanwhile
// A file echo takes every *.TIC: the ticket is written under a name it
// never matches and renamed only when whole. The next run sweeps them.
constexpr char kTicTempPattern[] = "VLDT%03x.$$$";
constexpr char kTicTempMask[] = "VLDT???.$$$";

// A piece of an output line: text of the template, where tokens are looked
// for, or a value put in, which is never searched again.
struct Piece {
  std::string text;
  bool fromTemplate;
};
using Line = std::vector<Piece>;

bool MatchesTokenAt(const std::string& text, size_t pos, std::string_view token) {
  if (pos + token.size() > text.size()) return false;
  for (size_t i = 0; i < token.size(); ++i)
    if (UpCharCP866(text[pos + i]) != token[i]) return false;
  return true;
}

struct Spot {
  size_t piece, pos;
};

// The first occurrence of token (any case) in the template text of line.
std::optional<Spot> FindToken(const Line& line, std::string_view token) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (!line[i].fromTemplate) continue;
    const std::string& text = line[i].text;
    for (size_t pos = 0; pos + token.size() <= text.size(); ++pos)
      if (MatchesTokenAt(text, pos, token)) return Spot{i, pos};
  }
  return std::nullopt;
}

// Puts value in place of the token at spot; the index of the value's piece.
size_t ReplaceAt(Line& line, Spot at, size_t tokenLen, const std::string& value) {
  const std::string text = line[at.piece].text;
  line[at.piece] = Piece{value, false};
  auto i = line.begin() + static_cast<std::ptrdiff_t>(at.piece);
  i = line.insert(i + 1, Piece{text.substr(at.pos + tokenLen), true});
  line.insert(i - 1, Piece{text.substr(0, at.pos), true});
  return at.piece + 1;
}

void ReplaceToken(Line& line, std::string_view token, const std::string& value) {
  if (std::optional<Spot> at = FindToken(line, token)) ReplaceAt(line, *at, token.size(), value);
}

std::string Joined(const Line& line) {
  std::string s;
  for (const Piece& p : line) s += p.text;
  return s;
}

// What one TIC is made of; the CRC is read only when a line asks for it.
struct TicValues {
  std::string area, file, path, address, password, crcFile;
  std::vector<std::string> desc, diz;  // through CyrillicEnToH
  std::optional<std::string> crc;
  bool passwordDropped = false;  // a line was dropped for want of a password

  const std::string& Crc() {
    if (!crc) crc = FileCrcHex(crcFile);
    return *crc;
  }
};

// The output lines of one template line, in one pass over its own text.
std::vector<std::string> ExpandTemplateLine(const std::string& templateLine, TicValues& v) {
  std::vector<std::string> out;
  std::string trimmed = TrimBlanks(templateLine);
  if (trimmed.empty() || trimmed[0] == ';') return out;
  Line line{Piece{trimmed, true}};

  ReplaceToken(line, "@VERSION@", kTicVersion);
  ReplaceToken(line, "@AREA@", v.area);
  ReplaceToken(line, "@FILE@", v.file);
  ReplaceToken(line, "@PATH@", v.path);
  ReplaceToken(line, "@ADDRESS@", v.address);
  // Only the CRC token reads the file, and only once per TIC.
  if (FindToken(line, "@CRC@")) ReplaceToken(line, "@CRC@", v.Crc());
  if (v.password.empty() && FindToken(line, "@PASSWORD@")) {
    v.passwordDropped = true;
    return out;
  }
  ReplaceToken(line, "@PASSWORD@", v.password);
  static constexpr std::string_view kDesc = "@DESC@";
  if (std::optional<Spot> at = FindToken(line, kDesc)) {
    if (v.desc.empty()) {
      ReplaceAt(line, *at, kDesc.size(), "No description");
    } else {
      std::string all;
      for (const std::string& d : v.desc) all += d + " ";
      line.resize(ReplaceAt(line, *at, kDesc.size(), all) + 1);  // nothing after the token is kept
    }
  }
  if (FindToken(line, "@LDESC@")) {
    for (const std::string& d : v.diz) {
      if (d.empty()) continue;
      Line copy = line;
      ReplaceToken(copy, "@LDESC@", d);
      out.push_back(Joined(copy));
    }
    return out;
  }
  std::string text = Joined(line);
  if (!text.empty()) out.push_back(text);
  return out;
}

const std::string& TemplateName(bool hatch) {
  return hatch ? Settings.HatchTemplate : Settings.TicTemplate;
}

// The template's lines; a template that can't be read is fatal.
std::vector<std::string> ReadTemplate(bool hatch) {
  platform::TextReader reader;
  std::vector<std::string> lines;
  if (reader.Open(TemplateName(hatch)) != platform::kDosOk)
    Fatal("TIC or HATCH template not found!");
  std::string line;
  while (reader.ReadLine(&line, kMaxStr)) lines.push_back(line);
  if (reader.Error() != platform::kDosOk) Fatal("TIC or HATCH template not found!");
  reader.Close();
  return lines;
}

// The directory's real host form with its trailing '/'.
std::string HostDir(const std::string& dir) {
  std::string host = platform::GetEnv()->HostPath(dir);
  if (host.empty() || host.back() != '/') host += '/';
  return host;
}

void Failed(const std::string& logText) {
  WriteColored("Error!\r\n", kColorError);
  LogLine(logText, kLogError);
}

}  // namespace

void RemoveStaleTicTemps(TTicRun& tic, const std::string& dir) {
  const std::string key = platform::GetEnv()->HostPath(EnsureBackslash(dir));
  if (!tic.SweptDirs.insert(key).second) return;
  RemoveStaleTemporaries(EnsureBackslash(dir), kTicTempMask, [](const std::string& head) {
    // A ticket is text lines, whatever the template puts in them.
    for (char c : head)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') return false;
    return true;
  });
}

std::string FindTicArea(const std::string& echoTag) {
  static constexpr std::string_view kMacro = "%AREA%";
  for (const auto& pair : TicAreaNameList) {
    if (!TextMatchesList(echoTag, pair->EchoArea)) continue;
    std::string area = pair->TicArea;
    for (size_t pos = area.find(kMacro); pos != std::string::npos;
         pos = area.find(kMacro, pos + echoTag.size())) {
      area.replace(pos, kMacro.size(), echoTag);
    }
    return area;
  }
  return "";
}

std::string NextTicFileName(TTicRun& tic, const std::string& dir) {
  std::string base = EnsureBackslash(dir);
  while (tic.Counter < kLastTicNumber) {
    std::string name = base + platform::Format("%08x.TIC", {tic.Counter});
    ++tic.Counter;
    std::vector<platform::FindEntry> found;
    platform::GetEnv()->FindFiles(name, platform::kAttrArchive, &found);
    if (found.empty()) return name;
  }
  return "";
}

bool MakeTic(TTicRun& tic, const std::string& ticArea, const std::string& fileName, const std::string& fileDir,
             const std::vector<std::string>& descLines, const std::vector<std::string>& dizLines,
             bool hatch) {
  WriteColored("Making TIC for '" + ticArea + "'...", kColorNormal);
  const std::string outDir = Settings.TicPath.empty() ? fileDir : Settings.TicPath;
  // The template first: a missing one stops the run before anything is copied.
  std::vector<std::string> templateLines = ReadTemplate(hatch);

  if (!hatch && !Settings.TicPath.empty()) {
    std::string copy = EnsureBackslash(Settings.TicPath) + fileName;
    if (!CopyMoveFile(fileDir + fileName, copy, false)) {
      Failed("TIC copy failed: " + copy);
      return false;
    }
  }

  TicValues v;
  v.area = ticArea;
  v.file = fileName;
  v.path = HostDir(fileDir);
  v.address = Settings.TicAddress;
  v.crcFile = fileDir + fileName;
  // A TIC beside the file lies in a download area that users can read.
  const bool downloadArea =
      Settings.TicPath.empty() || platform::SamePath(Settings.TicPath, fileDir);
  v.password = downloadArea ? "" : Settings.TicPassword;
  for (const std::string& d : descLines) v.desc.push_back(CyrillicEnToH(d));
  for (const std::string& d : dizLines) v.diz.push_back(CyrillicEnToH(d));

  // A TIC beside the files may go to a directory this run hasn't swept.
  RemoveStaleTicTemps(tic, outDir);
  TSectionTemp temp(EnsureBackslash(outDir), kTicBufSize, kTicTempPattern);
  if (temp.Ok()) {
    for (const std::string& t : templateLines)
      for (const std::string& line : ExpandTemplateLine(t, v)) temp.Stream().WriteLine(line);
  }
  std::string placed;
  if (!temp.Ok() ||
      !temp.Publish([&] { return NextTicFileName(tic, outDir); }, kMaxRenameTries, &placed)) {
    Failed("TIC write failed: " + outDir);
    return false;
  }
  if (v.passwordDropped && !Settings.TicPassword.empty() && !tic.PasswordWarned) {
    tic.PasswordWarned = true;
    LogLine("TIC password not written to download area: " + outDir, kLogError);
  }
  WriteColored("Ok\r\n", kColorBanner);
  LogLine((hatch ? "HATCH => " : "TIC => ") + ticArea, kLogPlus);
  return true;
}

void CheckTicTemplate() {
  bool canMakeTic = Settings.TicMode != 0;
  for (const auto* list : {&ResultRulesList, &ResultDirList})
    for (const auto& rule : *list) canMakeTic = canMakeTic || rule->TicFlag;
  if (!canMakeTic) return;
  platform::TextReader reader;
  if (reader.Open(TemplateName(Settings.TicMode == 2)) != platform::kDosOk)
    Fatal("TIC or HATCH template not found!");
  reader.Close();
}
