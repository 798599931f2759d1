#include "decoder/decoding.h"

#include "base/file_names.h"
#include "base/section_join.h"
#include "base/section_temp.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/subject.h"
#include "decoder/msg_text.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "platform/stream.h"


namespace {

constexpr size_t kScanBufSize = 16384;
// Large writes: the decoded file goes out in a few pieces.
constexpr size_t kDecodeBufSize = 1 << 20;
constexpr size_t kPieceWidth = 40;
constexpr const char* kScanTempName = "tmp_sect.tmp";

bool TextAt(const std::string& s, size_t pos, std::string_view text) {
  return pos <= s.size() && std::string_view(s).substr(pos).starts_with(text);
}

// The two text buffers of the scan, as the heap had to give them.
void NeedScanBuffers() {
  if (platform::GetEnv()->FreeMemory() < 2 * kScanBufSize) Fatal("Memory allocation error!");
}

// The file a section header line names ("section 2 of file foo.zip",
// "[section ..."), taken as the scanner takes it; empty when the line is no
// header: "ection " must stand at its second or third character and be
// followed by " of file " and a name.
std::string HeaderFileName(const std::string& line) {
  size_t at;
  if (TextAt(line, 1, "ection ")) {
    at = 1;
  } else if (TextAt(line, 2, "ection ")) {
    at = 2;
  } else {
    return "";
  }
  const size_t of = line.find(marker::kOfFile, at + 7);
  if (of == std::string::npos) return "";
  return UpperStr(DotsToUnderscores(CopyWord(line, of + 9, 128)));
}

// Cuts text at word boundaries into pieces of at most width characters (the
// first one at most firstWidth) and appends them.
void AppendPieces(std::string text, size_t firstWidth, std::vector<std::string>& out) {
  size_t width = firstWidth ? firstWidth : 1;
  while (!text.empty()) {
    std::string head, rest;
    SplitAtWordBoundary(text, head, rest, width, false);
    if (head.empty() && rest.size() >= text.size()) break;
    out.push_back(head);
    text = rest;
    width = kPieceWidth;
  }
}

std::string OrBlank(const std::string& s) { return s.empty() ? " " : s; }

// The fall-back description from the index fields the choices name.
void AppendFieldLines(const TIndexRecord& index, const TFileChoices& choices,
                      std::vector<std::string>& out) {
  if (choices.UseFields[kFieldSubj]) AppendPieces(CleanSubject(index.Comment), kPieceWidth, out);
  if (choices.UseFields[kFieldArea] && !choices.AreaDirDest)
    out.push_back(Cut("Area: " + OrBlank(index.Area)));
  if (choices.UseFields[kFieldFrom]) out.push_back(OrBlank(index.MsgFrom));
  if (choices.UseFields[kFieldTo]) out.push_back(Cut("To:   " + OrBlank(index.MsgTo)));
  if (choices.UseFields[kFieldInfo])
    out.push_back(Cut(std::to_string(index.Sections.size()) + " sect., Msg date: " +
                      OrBlank(index.MsgDate)));
}

// Puts lines in place of the section file at path: written to
// "tmp_sect.tmp" beside it, checked and synced, then renamed over it. On a
// failure the section file stays as it was and the temporary goes.
bool RewriteSectionFile(const std::string& path, const std::vector<std::string>& lines) {
  const std::string tmpPath = EnsureBackslash(DirPart(path)) + kScanTempName;
  if (!EraseIfExists(tmpPath)) return false;  // a leftover of an interrupted run
  TSectionTemp tmp(tmpPath, kScanBufSize, TSectionTemp::InPlace{});
  if (!tmp.Ok()) return false;
  for (const std::string& line : lines) tmp.Stream().WriteLine(line);
  if (!tmp.Stream().Sync() || !tmp.Finish()) return false;
  if (platform::GetEnv()->Replace(tmpPath, path) != platform::kDosOk) return false;
  tmp.Commit(tmpPath);  // it is the section file now
  return true;
}

}  // namespace

TPreparedSections PrepareSections(const std::string& sectionPath, const TIndexRecord& index,
                                  const TFileChoices& choices) {
  WriteColored("Preparing to decode...", kColorNormal);
  TPreparedSections result;
  std::vector<std::string>& description = result.Description;
  NeedScanBuffers();

  const std::string ownName = UpperStr(index.FileName);
  std::vector<std::string> kept;  // the section file without foreign uu-code
  int foreign = 0;
  bool inForeign = false, inBlock = false;
  std::string foreignName;

  // Read whole, once: the decoder takes the same text.
  std::string text;
  platform::TextReader reader;
  if (platform::ReadWholeFile(sectionPath, &text) == platform::kDosOk)
    reader.OpenText(text);
  else
    reader.Open(sectionPath, kScanBufSize);
  if (reader.IsOpen()) {
    std::string line;
    while (reader.ReadLine(&line)) {
      const std::string upper = UpperStr(line);
      if (UpperStr(TrimBlanks(line)).starts_with("REPLACES ")) {
        // The name part whole: a cut name could name another file.
        std::string name = FileNamePart(GetWord(2, line, " ="));
        result.Replaces.push_back(name);
      }

      // A header of another file starts a foreign block; one of this file
      // ends it, so the file's own code is never dropped.
      const std::string header = HeaderFileName(line);
      if (!header.empty()) {
        if (header != ownName) {
          if (!inForeign || header != foreignName) {
            ++foreign;
            kept.push_back("[Unexpected uu-code of " + header + " skipped]");
          }
          inForeign = true;
          foreignName = header;
          continue;
        }
        inForeign = false;
      }
      if (inForeign) {
        // The block ends with, and drops, its entire-file sum line.
        inForeign = line.find(marker::kEntire) == std::string::npos;
        continue;
      }

      if (!inBlock && upper.starts_with("COMMENT ")) {
        // The first piece leaves room for the counter put before it.
        const size_t zero = Settings.ZeroCounter.size();
        if (choices.UseFields[kFieldSubj])
          AppendPieces(TrimBlanks(line.size() > 8 ? line.substr(8, 120) : ""),
                       zero < kPieceWidth ? kPieceWidth - zero : 1, description);
      } else if (upper.starts_with("{$UUE_DESCR}")) {
        inBlock = true;
      } else if (upper.starts_with("{$END}")) {
        inBlock = false;
      } else if (inBlock) {
        description.push_back(line);
      }
      kept.push_back(line);
    }
    reader.Close();
  }

  // The base keeps the section file without the foreign code.
  if (foreign > 0)
    RewriteSectionFile(sectionPath, kept);
  else if (!text.empty())
    result.FirstText = TSectionText{sectionPath, std::move(text)};

  if (index.CommentFlag) description.clear();
  if (description.empty() && Settings.FieldsGiven) AppendFieldLines(index, choices, description);
  if (description.empty()) description.push_back("Decoded by veldrim. No comments... ;)");
  WriteColored("Ok\r\n", kColorBanner);
  return result;
}

void EraseReplacedFile(const std::string& dest, const std::string& name,
                       const std::string& keep) {
  WriteMsg("Replacing files: " + name + "\r\n");
  const std::string path = dest + name;
  // Only a plain name in dest: a wildcard or a path from mail never selects
  // what is erased.
  const bool plainName = !name.empty() && name != "." && name != ".." &&
                         name == FileNamePart(name) &&
                         name.find_first_of("*?") == std::string::npos;
  uint8_t attr = 0;
  if (plainName && platform::GetEnv()->GetAttr(path, &attr) != platform::kDosOk) return;
  const std::string upper = UpperStr(name);
  const bool mayErase =
      plainName &&
      !(attr & (platform::kAttrDirectory | platform::kAttrVolume | platform::kAttrSystem |
                platform::kAttrHidden)) &&
      upper != "FILES.BBS" && upper != "DESCRIPT.ION" && upper != UpperStr(FileNamePart(keep));
  const std::string shown = platform::ShownPath(path);  // before the name goes
  const bool erased = mayErase && platform::GetEnv()->Erase(path) == platform::kDosOk;
  LogLine((erased ? "Replaced: " : "Can't erase: ") + shown, kLogPlus);
}

TSectionDecode DecodeWithInternal(const TIndexRecord& index, const std::string& tempOut,
                                  const std::string& uuePath, const TSectionText* known) {
  const size_t count = index.Sections.size();
  bool ok = platform::RemoveLeftover(tempOut);  // a leftover or a link is removed, never followed
  std::unique_ptr<platform::BufStream> out;
  TSectionDecode decoded;
  if (ok) {
    out = std::make_unique<platform::BufStream>(tempOut, platform::OpenMode::kCreateNew,
                                                kDecodeBufSize);
    TKnownSectionText knownText;
    if (known) knownText = {known->Path, known->Text};
    decoded = DecodeSections(
        index, uuePath, *out,
        [](size_t i, size_t n) {
          WriteMsg("\rSection [" + std::to_string(i) + "/" + std::to_string(n) + "]");
        },
        known ? &knownText : nullptr);
    if (!decoded.Missing.empty()) {
      WriteColored("File not found: " + decoded.Missing + "\r\n", kColorError);
      LogLine("File not found: " + decoded.Missing, kLogPlus);
      out->Close();
      EraseIfExists(tempOut);
      return TSectionDecode{false, decoded.Bytes, 0, decoded.Missing};
    }
    ok = out->Close() && decoded.Ok;
  }

  WriteColored("\rInternal decoder reports: ", kColorNormal);
  if (ok) {
    WriteColored(std::to_string(count) + " section(s) decoded Ok\r\n", kColorBanner);
    decoded.Ok = true;
    return decoded;
  }
  if (out) EraseIfExists(tempOut);
  WriteColored("ERROR!\r\n", kColorError);
  LogLine("Internal decoder error!", kLogError);
  decoded.Ok = false;
  decoded.Crc = 0;
  return decoded;
}
