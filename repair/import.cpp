/*
 * Reads a message export line by line, cuts the sections out of it and stores them through the
 * section writer. ImportMode finds the file and provides the text buffer, ImportGoldEdFile feeds
 * the lines to a TGoldEdImporter and calls Finish after the last. The importer collects the header
 * fields of the current message and gathers the open section's text directly in the writer's
 * buffer. A section is stored when its sum line, the next section line, an Origin line, the next
 * message or the end of the export closes it.
 */
#include "repair/import.h"

#include <cstring>

#include "base/section_writer.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/strings.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "repair/posted_name.h"
#include "repair/repair_output.h"
#include "repair/text_fields.h"

namespace {

// One pass over an export: the message being read and the section open in it.
class TGoldEdImporter {
 public:
  explicit TGoldEdImporter(TSectionWriter& writer) : writer_(writer) {}

  void Line(std::string line) {
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    if (afterSum_) {
      // The line behind a section's sum line is taken whatever it holds.
      afterSum_ = false;
      if (Holds(line, " entire input file")) {
        // A failed Append has already dropped the section, so there is nothing left to store.
        if (!Append(line)) return;
        last_ = true;
      }
      if (open_) Store();
      return;
    }
    if (line.empty()) return;
    if (line.starts_with("\xC4 ")) {
      // A message without an Origin line (netmail) ends where the next starts.
      if (open_) Store();
      // A fresh record, so that a header line absent from this message doesn't leave the previous
      // one's value.
      msg_ = TMessage{};
      msg_.Area = GetWord(5, line, " ");
      inMessage_ = true;
      return;
    }
    // Skips what stands before the first message and between an Origin line and the next message.
    if (!inMessage_) return;
    if (line.starts_with(" * Origin")) {
      if (open_) Store();
      Close();
      inMessage_ = false;
      return;
    }
    if (line.starts_with(" From : ")) {
      // Columns count from 1: " From : " fills 1 to 8, so the name starts at 9. The address
      // follows at 45 and the date at 61.
      msg_.From = TrimBlanks(ColumnsOf(line, 9, 32));
      msg_.Addr = TrimBlanks(ColumnsOf(line, 45, 16));
      msg_.Date = TrimBlanks(ColumnsOf(line, 61, 20));
      return;
    }
    if (line.starts_with(" To   : ")) {
      msg_.To = TrimBlanks(ColumnsOf(line, 9, 32));
      return;
    }
    if (line.starts_with(" Subj : ")) {
      msg_.Subj = TrimBlanks(ColumnsOf(line, 9, 72));
      return;
    }
    const size_t of = line.find(" of file ");
    // The first letter is left out, so "section" and "Section" both match; column 3 allows for one
    // character in front. In "section 2 of 5 of file A.ZIP" word 2 gives the number, and the name
    // follows the 9 characters of " of file ".
    if ((ColumnsOf(line, 2, 7) == "ection " || ColumnsOf(line, 3, 7) == "ection ") &&
        of != std::string::npos) {
      int32_t number = 0;
      const std::string word = GetWord(2, line, " ");
      // The range check keeps the cast to uint16_t below from changing the number.
      if (!word.empty() && TextToLong(word, &number) && number >= 0 && number <= 65535) {
        // The next section's line closes the open one: its text is whole.
        if (open_) Store();
        Open(GetWord(1, std::string_view(line).substr(of + 9), " "),
             static_cast<uint16_t>(number));
      }
    } else if (!open_ && AtColumnOneOrTwo(line, "begin ")) {
      // Without a section line the file counts as section 1: "begin 644 A.ZIP" has the name as its
      // third word. Inside an open section a begin line is plain text.
      Open(GetWord(3, line, " "), 1);
    }
    // open_ is tested again because Open may have refused the name. The line that opened a section
    // becomes the first line of its text.
    if (!open_ || !Append(line)) return;
    if (AtColumnOneOrTwo(line, "sum -r/size ")) afterSum_ = true;
  }

  // Stores the section still open when the export ends without an Origin line.
  void Finish() {
    if (open_) Store();
    Close();
  }

 private:
  struct TMessage {
    std::string Area, From, Addr, Date, To, Subj;
  };

  // A name that CheckedPostedName turns down opens nothing, and the lines that follow are skipped.
  // Close has to run before open_ is set, since it clears that flag along with the old text size.
  void Open(const std::string& word, uint16_t sectionNo) {
    const std::string name = CheckedPostedName(word);
    if (name.empty()) return;
    Close();
    fileName_ = name;
    sectionNo_ = sectionNo;
    open_ = true;
  }
  void Close() {
    open_ = false;
    afterSum_ = false;
    last_ = false;
    size_ = 0;
  }

  // Adds the line and a CR to the section text; a section that outgrows the
  // buffer is reported and dropped.
  bool Append(const std::string& line) {
    // Tested before the copy, with 1 for the CR, so the buffer is never written past its end.
    if (size_ + line.size() + 1 > writer_.MsgTextCapacity()) {
      WriteColored("Section too large, skipped: " + fileName_ + "\r\n", kColorError);
      LogLine("Section too large, skipped: " + fileName_, kLogError);
      Close();
      return false;
    }
    char* text = writer_.MsgTextBuffer();
    std::memcpy(text + size_, line.data(), line.size());
    size_ += line.size();
    text[size_++] = '\r';
    return true;
  }

  void Store() {
    WriteColored("Detected: " + fileName_ + "\r\n", kColorInfo);
    LogLine("Detected: " + fileName_, kLogPlus);
    TCurSection& c = writer_.CurSection;
    // Cleared first, so no field of the section stored before remains.
    c = TCurSection{};
    c.Area = msg_.Area;
    c.FileName = fileName_;
    c.MsgFrom = msg_.From;
    c.MsgTo = msg_.To;
    c.Subj = msg_.Subj;
    c.FromAddr = msg_.Addr;
    c.MsgDate = msg_.Date;
    c.SectionNo = sectionNo_;
    // The export has no MSGID serial to fall back on.
    c.FileTime = std::string(1, '0');
    c.IsLast = last_;
    c.IsBad = false;
    c.IsNetmail = msg_.Area == "NETMAIL";
    c.TextStart = 0;
    // Fits 16 bits with the 64512-byte buffer, as Append keeps size_ within its capacity.
    c.TextSize = static_cast<uint16_t>(size_);
    writer_.WriteSection(c, writer_.MsgTextView());
    Close();
  }

  TSectionWriter& writer_;
  TMessage msg_;
  bool inMessage_ = false, open_ = false, afterSum_ = false, last_ = false;
  std::string fileName_;
  uint16_t sectionNo_ = 0;
  size_t size_ = 0;
};

}  // namespace

void ImportGoldEdFile(TSectionWriter& writer, const std::string& path) {
  // Without the buffer, or when the export can't be opened, this returns silently and nothing is
  // stored.
  if (!writer.MsgTextBuffer()) return;
  platform::TextReader reader;
  if (reader.Open(path) != platform::kDosOk) return;
  TGoldEdImporter importer(writer);
  std::string line;
  while (reader.ReadLine(&line)) importer.Line(line);
  reader.Close();
  importer.Finish();
}

void ImportMode(TRepairRun& run) {
  ShowModeBanner("IMPORT", "* IMPORT mode *");
  const std::string name = UpperStr(run.importFile);
  std::string path;
  // Tries the path as given, then its bare file name in the current directory.
  if (!name.empty() && platform::FileExists(name))
    path = name;
  else if (!FileNamePart(name).empty() && platform::FileExists(FileNamePart(name)))
    path = FileNamePart(name);
  if (path.empty()) Fatal("File: '" + platform::ShownPath(run.importFile) + "' not found!");

  WriteColored("\xFE Importing from " + platform::ShownPath(path) + "...\r\n", kColorInfo);
  LogLine("Importing from GoldEd file " + platform::ShownPath(path) + "...", kLogPlus);
  SetColor(kColorBanner);
  {
    // The buffer lives as long as this block, which must enclose the whole import.
    TMsgText text(run.writer, kMsgTextSize);
    ImportGoldEdFile(run.writer, path);
  }
  WriteColored("\rImport done Ok.\r\n", kColorBanner);
}
