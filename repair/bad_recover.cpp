/*
 * Brings posts from the bad folder back into the base in three passes. Pass 1 registers every file
 * with a usable begin line as section 1 of its post. Passes 2 and 3 take the indexes that hold
 * nothing but a section 1, collect bad files of the same area, sender and addressee, order them by
 * MSGID serial (pass 2) or by date (pass 3), and register them as sections 2 and up once a trial
 * decode accepts them. A part's place in the sorted list becomes its section number, so ordering
 * and the dropping of duplicates decide what ends up in the index.
 */
#include "repair/bad_recover.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "base/base_files.h"
#include "base/index_record.h"
#include "base/section_writer.h"
#include "base/uudecoder.h"
#include "common/address.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "repair/posted_name.h"
#include "repair/reindex.h"
#include "repair/repair_output.h"
#include "repair/repair_run.h"
#include "repair/section_header.h"
#include "repair/text_fields.h"

namespace {

// The check decode writes nothing anyone keeps.
constexpr char kNullDevice[] = "/dev/null";
constexpr size_t kIndexLoadBuf = 1024;

// Feeds the trimmed, non-empty lines of the file behind its header line to
// line, until it answers false. Whether the header line was there.
bool ReadFromHeader(const std::string& path, const std::function<bool(const std::string&)>& line) {
  platform::TextReader reader;
  if (reader.Open(path, 8192, platform::OpenMode::kReadPlain) != platform::kDosOk) return false;
  bool header = false;
  std::string raw;
  while (reader.ReadLine(&raw)) {
    const std::string trimmed = TrimBlanks(raw);
    if (trimmed.empty()) continue;
    if (!header) {
      // Lines above the header line are skipped and the header line itself isn't passed on, so
      // nothing before it can be taken for a field.
      header = IsGeneratedByLine(trimmed);
      continue;
    }
    if (!line(trimmed)) break;
  }
  reader.Close();
  return header;
}

std::string MsgIdSerialOf(const std::string& line) {
  // The serial is the third word: "MSGID: 2:5020/1.2 1a2b3c4d" gives "1a2b3c4d". Column two is
  // allowed because a control character may stand before the keyword.
  return AtColumnOneOrTwo(line, "MSGID") ? GetWord(3, line, " ") : "";
}

// Moving bad files into the base: they must not be the base itself.
void RequireOwnBadFolder() {
  // An empty UUE_PATH means the current directory and has to be spelled out for the comparison.
  const std::string uue = Settings.UuePath.empty() ? "." : Settings.UuePath;
  if (Settings.BadPath.empty() || platform::SamePath(Settings.BadPath, uue))
    Fatal("BAD_PATH not set or same as UUE_PATH!");
}

std::vector<platform::FindEntry> BadFiles() {
  return ListBaseFiles(Settings.BadPath, "*.u??", nullptr, kRepairListAttr);
}

void PassOne(TSectionWriter& writer) {
  LogLine("Pass 1", kLogPlain);
  WriteColored("\xFE Pass 1\r\n", kColorBanner);
  WriteColored("Scanning BAD folder...\r\n", kColorInfo);
  for (const platform::FindEntry& e : BadFiles()) {
    const std::string path = Settings.BadPath + e.realName;
    bool hasEnd = false;
    std::string begin;
    // Empty means that no begin line with a numeric mode was found: such a file is a later part at
    // best and is left to the link passes.
    if (ReadBadFileHeader(path, hasEnd, begin).empty()) continue;
    const std::string name = CheckedPostedName(begin);
    if (name.empty()) continue;
    // Padded for the column, never cut: the name is what the index gets.
    WriteMsg("Adding: " + name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') +
             " (" + e.realName + ")\r\n");
    if (IsLogFull()) LogLine("Linked: " + e.realName, kLogPlus);
    if (hasEnd) LogLine("Recovered: " + name, kLogPlus);
    TMsgText text(writer, kMsgTextSize);
    // A file with a begin line starts a post, hence section 1; hasEnd marks it as the last section
    // too when the post fits in one file.
    ReindexBadFile(writer, path, name, 1, hasEnd);
  }
  LogLine("Pass done", kLogPlain);
  WriteColored("\xFE Pass done.\r\n", kColorBanner);
}

// Decodes section 1 and the candidates behind it up to the first with an
// end marker; the number of candidates used when the check holds, else 0.
size_t CheckedLinks(const std::string& firstSection, const std::vector<TBadFileEntry>& list) {
  UuDecodeOptions options;
  options.StartInData = true;  // the parts behind the first carry no begin line
  UuDecodeCheck check{};
  platform::BufStream out(kNullDevice, platform::OpenMode::kAppend);
  // The same check and output go through every call, so the result covers section 1 and the parts
  // behind it as one stream.
  DecodeSectionFile(firstSection, out, check, options);
  size_t used = 0;
  while (used < list.size()) {
    DecodeSectionFile(Settings.BadPath + list[used].Name, out, check, options);
    // The post ends at the first part with an end marker. If the second of three candidates has
    // it, used is 2 and the third isn't touched.
    if (list[used++].HasUuCode) break;
  }
  out.Close();
  // The list must not be empty, which RecoverIndex sees to. NoEnd means that the last part has an
  // end line but no sum over the entire file, so there is nothing to compare and the parts are
  // accepted without a matching check.
  return check.FileOk || list[used - 1].NoEnd ? used : 0;
}

// An index waiting for the parts behind its section 1.
struct WaitingIndex {
  std::unique_ptr<TIndexRecord> index;
  std::string serial;  // the MSGID serial of its section 1, at most 8 characters
};

TBadSender SenderOf(const TIndexRecord& index) {
  return {index.Area, index.MsgFrom, index.MsgTo, index.FromZone,
          index.FromNet, index.FromNode, index.FromPoint};
}

// Area and names are compared without regard to case, the address number by number.
bool SameSender(const TBadSender& a, const TBadSender& b) {
  return UpperStr(a.Area) == UpperStr(b.Area) && UpperStr(a.From) == UpperStr(b.From) &&
         UpperStr(a.To) == UpperStr(b.To) && a.Zone == b.Zone && a.Net == b.Net &&
         a.Node == b.Node && a.Point == b.Point;
}

// By serial order a part belongs to the latest post of the file before it:
// a part above the section 1 of another index of the same file, area and
// sender, posted after this one, is that index's.
void DropLaterPostsParts(const WaitingIndex& w, const std::vector<WaitingIndex>& all,
                         std::vector<TBadFileEntry>& list) {
  const TBadSender sender = SenderOf(*w.index);
  for (const WaitingIndex& other : all) {
    // The index itself is recognised by its address, so w has to be an element of all and not a
    // copy.
    if (&other == &w || other.index->FileName != w.index->FileName ||
        other.index->Area != w.index->Area || other.serial.compare(w.serial) <= 0 ||
        !SameSender(SenderOf(*other.index), sender))
      continue;
    // With w at serial 10000000 and the other index at 20000000, part 10000001 stays here and
    // 20000001 is dropped.
    std::erase_if(list, [&](const TBadFileEntry& e) { return e.MsgIdSerial >= other.serial; });
  }
}

void RecoverIndex(TSectionWriter& writer, const WaitingIndex& w,
                  const std::vector<WaitingIndex>& all, int pass) {
  const TIndexRecord& index = *w.index;
  const TSectionRecord& first = *index.Sections.front();
  WriteColored("\xFE Recovering '" + index.FileName + "'\r\n", kColorInfo);
  WriteMsg("Searching links...");
  // Only the name part of the recorded path is used; the file is looked for in the base directory.
  const std::string firstPath = Settings.UuePath + FileNamePart(first.FileName);
  int endMarkers = 0;
  std::vector<TBadFileEntry> list =
      CollectLinkedBadFiles(SenderOf(index), w.serial, pass, &endMarkers);
  // Pass 3 doesn't select by serial, so this cut would have no meaning there.
  if (pass == 2) DropLaterPostsParts(w, all, list);
  // Without any end marker there is no telling where the post stops, and an empty list must not
  // reach CheckedLinks.
  if (endMarkers == 0 || list.empty()) {
    WriteMsg("Links not found - recover failure ;(\r\n");
    return;
  }
  WriteMsg("Checking CRC...");
  const size_t used = CheckedLinks(firstPath, list);
  if (used == 0) {
    WriteMsg("Error!\r\n");
    return;
  }
  WriteMsg("Adding...\r\n");
  const std::string fileName = UpperStr(index.FileName);
  const std::string indexName = FileNamePart(index.IndexName);
  TMsgText text(writer, kMsgTextSize);
  // Section 1 is in the base already, so list[0] becomes section 2. The bound keeps i + 2 within
  // the 16-bit section number.
  for (size_t i = 0; i < used && i + 2 <= 65535; ++i) {
    const TBadFileEntry& e = list[i];
    // Into this index only: another of the same file and area may lack the
    // section number too, but the part was checked against this one.
    if (ReindexBadFile(writer, Settings.BadPath + e.Name, fileName, static_cast<uint16_t>(i + 2),
                       e.HasUuCode, indexName) &&
        IsLogFull())
      LogLine("Linked: " + e.Name, kLogPlus);
  }
  LogLine("Recovered non-standard: " + index.FileName, kLogPlus);
}

void LinkPass(TSectionWriter& writer, int pass) {
  LogLine("Pass " + std::to_string(pass), kLogPlain);
  WriteColored("\xFE Pass " + std::to_string(pass) + "\r\n", kColorBanner);
  // Index files only: a PHOTO.JPG in the base is no index. All are read
  // first: which index a part belongs to depends on the others.
  std::vector<WaitingIndex> waiting;
  for (const platform::FindEntry& e : ListRepairIndexes(Settings.UuePath)) {
    std::unique_ptr<TIndexRecord> index =
        LoadIndexFile(Settings.UuePath + e.realName, kIndexLoadBuf);
    // Only an index whose one section is number 1 waits for links. The size test comes before
    // front(), and an index that pass 2 has extended drops out here in pass 3.
    if (!index || index->IsComplete() || index->Sections.size() != 1 ||
        index->Sections.front()->SectionNo != 1)
      continue;
    // Written back where it was found, whatever its record says.
    index->IndexName = e.realName;
    // The path is taken before the index is moved into the list on the next line.
    const std::string first = Settings.UuePath + FileNamePart(index->Sections.front()->FileName);
    waiting.push_back({std::move(index), Cut(GetMsgIdSerial(first), 8)});
  }
  // The list stays unchanged during this loop, since RecoverIndex tells its own entry from the
  // others by address.
  for (const WaitingIndex& w : waiting) RecoverIndex(writer, w, waiting, pass);
  LogLine("Pass done", kLogPlain);
  WriteColored("\xFE Pass done.\r\n", kColorBanner);
}

}  // namespace

// Zero means a duplicate to CollectLinkedBadFiles, which then keeps only one of the two.
int CompareBadEntries(const TBadFileEntry& a, const TBadFileEntry& b, int pass) {
  if (pass == 3) {
    if (a.DateValue != b.DateValue) return a.DateValue < b.DateValue ? -1 : 1;
    // Dates with the same value, such as ones that can't be told apart once converted, are still
    // ordered by their text.
    return a.Date.compare(b.Date);
  }
  return a.MsgIdSerial.compare(b.MsgIdSerial);
}

std::string ReadBadFileHeader(const std::string& path, bool& hasEnd, std::string& beginName) {
  hasEnd = false;
  beginName.clear();
  bool begun = false;
  ReadFromHeader(path, [&](const std::string& line) {
    if (IsBackquoteLine(line)) hasEnd = true;
    int32_t mode = 0;
    // The mode has to be a number, so a sentence like "begin with the first disk" isn't taken for
    // a begin line, while "begin 644 a.zip" gives "a.zip".
    if (line.starts_with("begin ") && TextToLong(GetWord(2, line, " "), &mode)) {
      begun = true;
      beginName = GetWord(3, line, " ");
    }
    // Reads on to the end of the file, because the end marker stands behind the begin line.
    return true;
  });
  return begun ? FileNamePart(path) : "";
}

std::vector<TBadFileEntry> CollectLinkedBadFiles(const TBadSender& sender, const std::string& serial,
                                                 int pass, int* endMarkers) {
  *endMarkers = 0;
  std::vector<TBadFileEntry> list;
  const std::string area = UpperStr(sender.Area), from = UpperStr(sender.From),
                    to = UpperStr(sender.To);
  for (const platform::FindEntry& f : BadFiles()) {
    TBadFileEntry entry;
    entry.Name = f.realName;
    bool areaSeen = false, fromSeen = false, toSeen = false, serialSeen = false;
    bool givenUp = false, entire = false;
    int markers = 0;
    ReadFromHeader(Settings.BadPath + f.realName, [&](const std::string& line) {
      // Each header field counts from its first line: text below can't
      // claim another sender.
      if (line.starts_with("* Date: ") && entry.Date.empty()) {
        entry.Date = TrimBlanks(ColumnsOf(line, 9, 20));
      } else if (line.starts_with("* Area: ") && !areaSeen) {
        areaSeen = true;
        givenUp = UpperStr(TrimBlanks(ColumnsOf(line, 9, 60))) != area;
      } else if (line.starts_with("* From: ") && !fromSeen) {
        fromSeen = true;
        const std::string fields(ColumnsOf(line, 9, 70));
        const FidoAddress a = ParseAddress(TrimBlanks(GetWord(2, fields, ",")));
        // For a line "* From: Name, 2:5020/1.2" the first word up to the comma is the name and the
        // second the address; name and all four address numbers must match.
        givenUp = UpperStr(TrimBlanks(GetWord(1, fields, ","))) != from || a.Zone != sender.Zone ||
                  a.Net != sender.Net || a.Node != sender.Node || a.Point != sender.Point;
      } else if (line.starts_with("* To:  ") && !toSeen) {
        toSeen = true;
        givenUp = UpperStr(TrimBlanks(ColumnsOf(line, 9, 50))) != to;
      } else if (!serialSeen && AtColumnOneOrTwo(line, "MSGID")) {
        serialSeen = true;
        entry.MsgIdSerial = Cut(MsgIdSerialOf(line), 8);
      } else if (IsEntireSumLine(line)) {
        // The sum over the entire file counts as an end marker and, unlike a bare backquote line,
        // keeps NoEnd false.
        ++markers;
        entire = true;
      } else if (IsBackquoteLine(line)) {
        ++markers;
      }
      // The first mismatch ends the reading, so the plain assignments to givenUp are enough: a
      // later field that matches can't undo it.
      return !givenUp;
    });
    *endMarkers += markers;
    // All three fields must have been seen. A file without the header line delivers no lines and
    // drops out here as well.
    if (givenUp || !areaSeen || !fromSeen || !toSeen) continue;
    // In pass 2 a part must have a serial above that of section 1. A file without a serial has an
    // empty one, which sorts below and is left for pass 3.
    if (pass != 3 && entry.MsgIdSerial.compare(serial) <= 0) continue;
    entry.HasUuCode = markers > 0;
    entry.NoEnd = markers > 0 && !entire;
    if (pass == 3) entry.DateValue = MsgDateToDosTime(entry.Date, "0");
    auto at = std::lower_bound(list.begin(), list.end(), entry,
                               [&](const TBadFileEntry& a, const TBadFileEntry& b) {
                                 return CompareBadEntries(a, b, pass) < 0;
                               });
    // Of several files with the same key the first one listed stays. A second copy would push
    // every later part one section number too far.
    if (at != list.end() && CompareBadEntries(*at, entry, pass) == 0) continue;
    list.insert(at, std::move(entry));
  }
  return list;
}

std::string GetMsgIdSerial(const std::string& path) {
  platform::TextReader reader;
  if (reader.Open(path, 8192, platform::OpenMode::kReadPlain) == platform::kDosOk) {
    std::string raw;
    while (reader.ReadLine(&raw)) {
      const std::string line = TrimBlanks(raw);
      if (AtColumnOneOrTwo(line, "MSGID")) return MsgIdSerialOf(line);
    }
  }
  // Seven zeros, also given when the file can't be opened, sort below an 8-character serial such
  // as "00000001", so section 1 without a MSGID still lets parts with one through in pass 2.
  return "0000000";
}

bool ReindexBadFile(TSectionWriter& writer, const std::string& path, const std::string& fileName,
                    uint16_t sectionNo, bool isLast, const std::string& intoIndex) {
  TParsedSection parsed;
  std::unique_ptr<platform::File> file;
  // Opened once just for the size; the text is read separately below.
  if (platform::GetEnv()->Open(path, platform::OpenMode::kReadPlain, &file) != platform::kDosOk)
    return false;
  parsed.FileSize = std::max<int64_t>(file->Size(), 0);
  file->Close();
  bool lastMarker = false;
  const bool header = ReadFromHeader(path, [&](const std::string& line) {
    // Fields that ReadHeaderField takes are done with; the lines below handle the rest.
    if (ReadHeaderField(line, parsed)) return true;
    if (line == "* Subj:" || (line.starts_with("* Subj:") && parsed.Subj.empty())) {
      // The subject line of an empty subject ends at the colon.
      parsed.Subj = Cut(TrimBlanks(ColumnsOf(line, 9, 70)), 70);
      return true;
    }
    if (IsEntireSumLine(line) || IsBackquoteLine(line)) lastMarker = true;
    if (AtColumnOneOrTwo(UpperStr(line), "FILETIME ")) {
      int32_t value = 0;
      const std::string word = GetWord(1, ColumnsOf(line, 10, 15), " ");
      // An empty or unreadable number leaves the field as it was.
      if (!word.empty() && TextToLong(word, &value)) parsed.FileTimeNumber = value;
    }
    return true;
  });
  // Without the header line nothing is registered, and the caller gets false.
  if (!header) return false;
  parsed.HeaderSeen = true;
  // Set after the reading, so the caller's name and section number win over whatever the header
  // lines gave.
  parsed.FileName = fileName;
  parsed.SectionNo = sectionNo;
  parsed.Recognised = true;
  // Either source is enough: the caller may know of the end, or the marker turned up while reading
  // here.
  parsed.IsLast = isLast || lastMarker;
  return RegisterParsedSection(writer, path, parsed, intoIndex);
}

void BadRecoverMode(TRepairRun& run) {
  ShowModeBanner("BAD RECOVER", "* RECOVER mode *");
  // RecoverBadFolder makes no such check itself, so it has to come first: with both paths the
  // same, the passes would treat the base as bad files.
  RequireOwnBadFolder();
  RecoverBadFolder(run.writer);
}

void RecoverBadFolder(TSectionWriter& writer) {
  PassOne(writer);
  // Each link pass loads the indexes from disk again, so it works on those that pass 1 has just
  // written. Serials go first; pass 3 tries by date what is still waiting.
  LinkPass(writer, 2);
  LinkPass(writer, 3);
}
