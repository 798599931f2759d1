/*
 * Adds a decoded file's entry to the lists in its destination directory and writes its descriptor.
 * UpdateFilesBbs and UpdateDescriptIon build the whole entry in memory first and hand it to
 * UpdateList, which reports the outcome and leaves the file work to AppendEntry.
 * WriteDescriptorFile filters the section's lines in one pass, with a flag that stays set inside a
 * block. LooksLikeText stands apart and touches no file.
 */
#include "decoder/file_lists.h"

#include <memory>

#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/text_stream.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

using platform::Env;
using platform::File;
using platform::OpenMode;

constexpr uint8_t kHiddenArchive = platform::kAttrHidden | platform::kAttrArchive;

void Progress(const std::string& screen, const std::string& log) {
  WriteMsg(screen);
  if (IsLogFull()) LogLine(log, kLogPlain);
}

// Appends entry to the list file, whole or not at all: the list is created
// when missing, an old last line without its line end is closed first, and a
// failed write cuts the file back to what it was (or removes a file this
// call created).
bool AppendEntry(const std::string& listPath, const std::string& entry) {
  Env* env = platform::GetEnv();
  bool exists = platform::FileExists(listPath);
  std::unique_ptr<File> file;
  if (env->Open(listPath, exists ? OpenMode::kReadWrite : OpenMode::kCreateNew, &file) !=
      platform::kDosOk) {
    return false;
  }
  int64_t oldSize = file->Size();
  bool ok = oldSize >= 0;
  std::string bytes = entry;
  if (ok && oldSize > 0) {
    char last = 0;
    size_t got = 0;
    ok = file->Seek(oldSize - 1) == platform::kDosOk &&
         file->Read(&last, 1, &got) == platform::kDosOk && got == 1;
    // The line end goes into the same write as the entry, so a rollback removes both. A list
    // holding "A" becomes "A", CR LF, entry; a lone CR at the end already counts as a line end.
    if (last != '\n' && last != '\r') bytes = "\r\n" + bytes;
  }
  // Reading the last byte moved the file position, so the write has to seek to the end again.
  ok = ok && file->Seek(oldSize) == platform::kDosOk &&
       file->Write(bytes.data(), bytes.size()) == platform::kDosOk;
  // Truncate cuts at the current position, hence the seek back to the old size first.
  if (!ok && oldSize >= 0 && file->Seek(oldSize) == platform::kDosOk) file->Truncate();
  // Close stands left of && so that it runs even after a failure, and its own error makes the
  // append fail too.
  ok = file->Close() == platform::kDosOk && ok;
  if (!ok && !exists) env->Erase(listPath);
  return ok;
}

// The common frame of both list writers.
void UpdateList(const std::string& listPath, const std::string& progress, const std::string& entry,
                bool hide) {
  Progress(progress, progress);
  if (!AppendEntry(listPath, entry)) {
    WriteColored("Error!\r\n", kColorError);
    LogLine("Can't update: " + platform::ShownPath(listPath), kLogError);
    return;
  }
  if (hide) platform::GetEnv()->SetAttr(listPath, kHiddenArchive);  // a failure changes nothing
  WriteColored("Ok\r\n", kColorBanner);
}

bool Contains(const std::string& line, const char* what) {
  return line.find(what) != std::string::npos;
}

bool IsGraveLine(const std::string& line) { return line == "`" || line == "``"; }

bool StartsWith(const std::string& line, const char* head) { return line.rfind(head, 0) == 0; }

// In code page 866 the bytes 0xB0 to 0xDF between the two Cyrillic ranges are box-drawing
// characters, so a ruled line is no word.
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) ||
         (c >= 0xE0 && c <= 0xEF);
}

}  // namespace

void UpdateFilesBbs(const std::string& listPath, const std::string& fileName,
                    const TLineList& lines) {
  // The name is padded to its column, never cut: the list must find the file.
  std::string entry = platform::FormatNames("%-12s %s%s%s", {fileName, "", Settings.ZeroCounter,
                                                             lines.empty() ? "" : lines[0]}) +
                      "\r\n";
  for (size_t i = 1; i < lines.size(); ++i) {
    if (Settings.IdentFill == 0) {
      entry += Settings.LongDescChar + lines[i];
    } else {
      // With IdentFill 14, 13 blanks put the text in column 14, right under a first line whose
      // name fits in 12 columns and whose counter text is empty.
      entry += RepeatChar(' ', Settings.IdentFill - 1) + lines[i];
    }
    entry += "\r\n";
  }
  UpdateList(listPath, "Updating FILES.BBS...", entry, false);
}

void UpdateDescriptIon(const std::string& listPath, const std::string& fileName,
                       const TLineList& lines) {
  std::string entry = fileName + " " + (lines.empty() ? "" : lines[0]) + "\r\n";
  UpdateList(listPath, "Updating DESCRIPT.ION...", entry, true);
}

void WriteDescriptorFile(const std::string& sectionPath, const std::string& descriptorPath,
                         const std::string& destPath, const std::string& fileName, bool append) {
  Progress("Creating descriptor...", "Creating description...");
  platform::TextReader in;
  in.Open(sectionPath);
  bool appending = append && platform::FileExists(descriptorPath);
  TTextStream out(descriptorPath, appending ? OpenMode::kAppend : OpenMode::kCreate,
                  Settings.ListBufSize);
  out.WriteLine("* Description of file " + destPath + " (" + fileName + ")");
  out.WriteLine("");
  bool skip = false;
  std::string line;
  // A section file that can't be opened still yields a descriptor, with the header alone.
  while (in.IsOpen() && in.ReadLine(&line)) {
    if (skip) {
      if (Contains(line, marker::kSumR) || IsGraveLine(line)) {
        skip = false;
        continue;
      }
      // There is no continue here: the line falls through to the tests below and is copied like
      // ordinary text.
      if (StartsWith(line, "---") || StartsWith(line, " * Origin")) {
        skip = false;  // the line ends the block and stays
      } else {
        if (Contains(UpperStr(line), "{$END")) skip = false;
        continue;
      }
    }
    // Tested before the begin line: a begin line that follows inside the block is then dropped by
    // the skip above, and the block leaves one bracketed line, not two.
    if (Contains(line, marker::kSection)) {
      skip = true;
      out.WriteLine("[uu-code of " + fileName + " skipped]");
    } else if (StartsWith(line, marker::kBegin)) {
      skip = true;
      out.WriteLine("[n/s uu-code of " + fileName + " skipped]");
    } else if (Contains(line, marker::kSumR)) {
      // the checksum line of a finished block
    } else if (Contains(UpperStr(line), "{$U")) {
      skip = true;
      out.WriteLine("[uu-description skipped]");
    } else {
      // A leading byte 1 marks a FidoNet control line; '@' makes it printable.
      if (!line.empty() && line[0] == '\x01') line[0] = '@';
      out.WriteLine(line);
    }
  }
  out.WriteLine("");
  in.Close();
  out.Close();  // the result is read and dropped, as the old stream's was
  WriteColored("Ok\r\n", kColorBanner);
}

bool LooksLikeText(const std::string& line) {
  int run = 0;
  for (char c : line) {
    run = IsLetter(static_cast<unsigned char>(c)) ? run + 1 : 0;
    // Five letters settle it, whatever follows: "hello 1" is true. A shorter run is reset by the
    // next non-letter, so "abc 12" ends with 0 and is false, while "12 abc" ends with 3 and is
    // true.
    if (run > 4) break;
  }
  return run > 2;
}
