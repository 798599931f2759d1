#include "base/section_writer.h"

#include <algorithm>
#include <map>

#include "base/base_lock.h"
#include "base/index_file.h"
#include "base/section_names.h"
#include "base/section_temp.h"
#include "base/section_text.h"
#include "common/address.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/subject.h"
#include "common/version.h"
#include "platform/env.h"
#include "platform/find.h"
#include "platform/format.h"
#include "platform/path.h"

namespace {

const std::string kRule(79, '\xC4');

// A whole section (header, up to a full message text, closing line) goes
// out in one write.
constexpr size_t kSectionWriteSize = 80 * 1024;

// The indexes held back while HoldIndexWrites is on, by upper-cased name.
struct HeldIndex {
  std::unique_ptr<TIndexRecord> record;  // empty while a section works on it
  bool changed = false;
  bool onDisk = false;  // a file of that name exists: rewritten, not created
  // New section files in place that only the record in memory names yet.
  std::vector<std::string> pending;
  bool journaled = false;  // a new index, journaled with its group
};

}  // namespace

// The index writes one writer holds back, and its journal.
struct TIndexHold {
  std::map<std::string, HeldIndex> Held;
  bool Holding = false;
  // The run's journal (see HoldIndexWrites), each line written before the
  // files it names take their names: "<section file> <index>" for a pending
  // file of an index on disk; "<group>_* <index>" for a new index (written
  // in place) and every file of its group, a group no file had at the start.
  platform::File* Journal = nullptr;
  bool JournalUsed = false;  // lines written since it was last emptied
};

namespace {

int ClearJournal(TIndexHold& hold) {
  if (!hold.Journal || !hold.JournalUsed) return platform::kDosOk;
  int rc = hold.Journal->Seek(0);
  if (rc == platform::kDosOk) rc = hold.Journal->Truncate();
  if (rc == platform::kDosOk) hold.JournalUsed = false;
  for (auto& [key, h] : hold.Held) h.journaled = false;
  return rc;
}

constexpr char kGroupMask[] = "_*";

std::string DirOf(const std::string& name) {
  std::string dir = DirPart(name);
  return dir.empty() ? dir : EnsureBackslash(dir);
}

// The one way a failed write of the base ends: reported, logged, fatal.
// Temporaries still open are erased while the stop unwinds.
[[noreturn]] void WriteFailed(TIndexHold& hold, int code) {
  // The base keeps only files an index on disk names: section files whose
  // index was still held back go, their mail is still in its packet.
  for (auto& [key, h] : hold.Held) {
    for (const std::string& path : h.pending) platform::GetEnv()->Erase(path);
    h.pending.clear();
  }
  ClearJournal(hold);
  WriteMsg("Error writting file!\r\n");
  LogLine("Error writting file #" + LongToText(code), kLogError);
  LogLine("Fatal error: shutting down", kLogError);
  CloseLog();
  Fatal("Fatal error...");
}

// Journals a file about to take its name for the index, or with path empty
// the new index and its group.
void JournalFile(TIndexHold& hold, const std::string& path, const TIndexRecord& index) {
  if (!hold.Journal) return;
  const std::string what =
      path.empty() ? platform::Format("%04x", {index.Group}) + kGroupMask : FileNamePart(path);
  const std::string line = what + " " + FileNamePart(index.IndexName) + "\r\n";
  if (int rc = hold.Journal->Write(line.data(), line.size())) WriteFailed(hold, rc);
  hold.JournalUsed = true;
}

// The message time of the section, worked out afresh at each use: a date
// that doesn't parse warns on the console every time it is asked for.
class MsgTimeOf {
 public:
  explicit MsgTimeOf(const TCurSection& c) : c_(c) {}
  int32_t Get() { return static_cast<int32_t>(MsgDateToDosTime(c_.MsgDate, c_.FileTime)); }

 private:
  const TCurSection& c_;
};

// The fields a new index record takes from the section.
void FillNewIndex(const TCurSection& c, TIndexRecord* r) {
  r->Area = c.Area;
  r->MsgFrom = c.MsgFrom;
  r->MsgTo = c.MsgTo;
  r->Comment = SubjToComment(c);
  r->MsgDate = c.MsgDate;
  FidoAddress a = ParseAddress(c.FromAddr);
  r->FromZone = a.Zone;
  r->FromNet = a.Net;
  r->FromNode = a.Node;
  r->FromPoint = a.Point;
}

// A new file is created under its own name; only an existing one is
// rewritten through a temporary (see TSectionTemp).
std::unique_ptr<TSectionTemp> OpenBaseFile(const std::string& path, bool exists, size_t bufSize) {
  if (exists) return std::make_unique<TSectionTemp>(DirOf(path), bufSize);
  return std::make_unique<TSectionTemp>(path, bufSize, TSectionTemp::InPlace{});
}

bool Belongs(const TIndexRecord& r, const TCurSection& c, const std::string& fileName,
             MsgTimeOf& msgTime) {
  if (r.FileName != fileName || r.Area != c.Area) return false;
  if (const TSectionRecord* s = r.FindSection(c.SectionNo)) {
    if (s->FromSum != FromChecksum(c.MsgFrom) || s->MsgTime != msgTime.Get()) return false;
  }
  return true;
}

// isNew (when given) tells whether the record has no file yet. With only
// given, that index file alone is tried and none is made.
std::unique_ptr<TIndexRecord> FindOrCreate(TIndexHold& hold, TSectionNames& names,
                                           const TCurSection& c, const std::string& fileName,
                                           MsgTimeOf& msgTime, bool* isNew = nullptr,
                                           const std::string* only = nullptr) {
  if (isNew) *isNew = false;
  auto Belongs = [&](const TIndexRecord& r) { return ::Belongs(r, c, fileName, msgTime); };
  for (const std::string& found : names.IndexFilesOf(fileName)) {
    if (only && UpperStr(found) != UpperStr(FileNamePart(*only))) continue;
    if (hold.Holding) {
      auto h = hold.Held.find(UpperStr(found));
      if (h != hold.Held.end() && h->second.record) {
        if (!Belongs(*h->second.record)) continue;
        return std::move(h->second.record);
      }
    }
    platform::BufStream in(Settings.UuePath + found, platform::OpenMode::kRead,
                           Settings.IndexBufSize);
    // An index that can't be opened now is left alone, not "corrected".
    if (!in.Ok()) continue;
    std::unique_ptr<TIndexRecord> r = TIndexRecord::Load(in);
    in.Close();
    if (!r) {
      int32_t group = names.NextGroupNumber();
      if (group < 0) return nullptr;
      r = std::make_unique<TIndexRecord>(fileName, found, group);
      FillNewIndex(c, r.get());
      WriteMsg("Invalid file format: " + found + ", corrected.\r\n");
      LogLine("Invalid format: " + found + ", corrected.", kLogError);
    } else if (UpperStr(FileNamePart(r->IndexName)) != UpperStr(found)) {
      // The record is written back where it was found.
      r->IndexName = found;
    }
    if (!Belongs(*r)) continue;
    return r;
  }
  if (only) return nullptr;
  std::string name = names.NewIndexName(fileName);
  if (name.empty()) return nullptr;
  int32_t group = names.NextGroupNumber();
  if (group < 0) return nullptr;
  auto r = std::make_unique<TIndexRecord>(fileName, name, group);
  FillNewIndex(c, r.get());
  if (isNew) *isNew = true;
  return r;
}

// Stores the record in a finished temporary, ready to be put in place.
void StoreIndex(TIndexHold& hold, const TIndexRecord& index, TSectionTemp& temp) {
  if (!temp.Ok()) WriteFailed(hold, temp.ErrorCode());
  index.Store(temp.Stream());  // index files never carry the cache tail
  if (!temp.Finish()) WriteFailed(hold, temp.ErrorCode());
}

std::string IndexPath(const TIndexRecord& index) {
  return Settings.UuePath + FileNamePart(index.IndexName);
}

// The index record stored in a finished file, not yet committed.
std::unique_ptr<TSectionTemp> StoreIndexTemp(TIndexHold& hold, const TIndexRecord& index,
                                             bool exists) {
  std::unique_ptr<TSectionTemp> file =
      OpenBaseFile(IndexPath(index), exists, Settings.IndexBufSize);
  StoreIndex(hold, index, *file);
  return file;
}

// Section fields longer than their fields hold are cut, as they were when
// they were fixed-length strings.
void CutSectionFields(TCurSection& c) {
  c.FileName = Cut(c.FileName, 255);
  c.MsgTo = Cut(c.MsgTo, 72);
  c.MsgFrom = Cut(c.MsgFrom, 72);
  c.Subj = Cut(c.Subj, 72);
  c.FromAddr = Cut(c.FromAddr, 40);
  c.FileTime = Cut(c.FileTime, 15);
  c.Area = Cut(c.Area, 80);
  c.MsgDate = Cut(c.MsgDate, 21);
}

void LogSectionMessage(const TCurSection& c) {
  LogLine("Msg#" + LongToText(c.MsgNumber) + ")...", kLogPlus);
  LogLine("Area: " + c.Area, kLogPlain);
  LogLine("From: " + c.MsgFrom + ", " + c.FromAddr, kLogPlain);
  LogLine("To  : " + c.MsgTo, kLogPlain);
  LogLine("Subj: " + c.Subj, kLogPlain);
}

void WriteHeader(const TCurSection& c, TTextStream& out) {
  out.WriteLine(kGeneratedByLine);
  out.WriteLine(kRule);
  out.WriteLine("* File: " + c.FileName + ", " + (c.IsBad ? "Bad or nonstandard uu-code" : "Normal") +
                ", Msg size " + LongToText(c.TextSize >> 10) + "k");
  out.WriteLine("* Date: " + c.MsgDate);
  out.WriteLine("* Area: " + c.Area);
  out.WriteLine("* From: " + c.MsgFrom + ", " + c.FromAddr);
  out.WriteLine("* To:   " + c.MsgTo);
  out.WriteLine("* Subj: " + c.Subj);
  out.WriteLine(kRule);
}

// Header, text and closing line into the temporary, then "Ok.".
void WriteSectionBody(TIndexHold& hold, TCurSection& c, std::string_view text, TSectionTemp& temp,
                      bool keepKludges, bool keepSeenBy) {
  if (c.FileName.empty()) c.FileName = "???";
  TTextStream& out = temp.Stream();
  WriteHeader(c, out);
  size_t start = c.TextStart, size = c.TextSize;
  if (!text.data() || start > text.size()) start = size = 0;
  if (size > text.size() - start) size = text.size() - start;
  static const char kNoText[1] = {0};
  WriteSectionText(out, text.data() ? text.data() + start : kNoText, size, keepKludges,
                   keepSeenBy);
  SetColor(kColorBanner);
  if (!temp.Finish()) WriteFailed(hold, temp.ErrorCode());
  WriteMsg("Ok.\r\n");
}

void RegisterSection(const TCurSection& c, TIndexRecord& index, const std::string& name,
                     MsgTimeOf& msgTime) {
  const std::string part = FileNamePart(name);
  const int32_t sum = FromChecksum(c.MsgFrom);
  if (TSectionRecord* s = index.FindSection(c.SectionNo)) {
    s->AddDupe(part, c.SectionNo, c.IsLast, msgTime.Get(), sum);
    index.TotalBytes = static_cast<int32_t>(static_cast<uint32_t>(index.TotalBytes) + c.TextSize);
  } else {
    index.AddSection(part, c.SectionNo, c.IsLast, msgTime.Get(), sum, c.TextSize);
  }
}

void WriteBadSection(TIndexHold& hold, TSectionNames& names, TCurSection& c, std::string_view text,
                     bool keepSeenBy) {
  std::string name = names.BadSectionName(c.FileName);
  if (name.empty()) return;
  c.FileName = "???";
  std::unique_ptr<TSectionTemp> file = CreateSectionFile(c, name);
  if (!file->Ok()) WriteFailed(hold, file->ErrorCode());
  // Kludges stay in a bad section file whatever KEEPKLUDGES says.
  WriteSectionBody(hold, c, text, *file, true, keepSeenBy);
  if (!file->Commit(name)) WriteFailed(hold, file->ErrorCode());
}

// "Creating: ..." and the file, new or replacing the one of that name.
std::unique_ptr<TSectionTemp> CreateSection(const TCurSection& c, const std::string& name,
                                            bool exists) {
  const std::string part = FileNamePart(name);
  WriteColored("Creating: " + part + "...", kColorInfo);
  LogLine(c.FileName + " [" + LongToText(c.SectionNo) + "], " + part + ", " +
              LongToText(c.TextSize) + "b.",
          kLogPlus);
  return OpenBaseFile(name, exists, std::max<size_t>(Settings.SectionBufSize, kSectionWriteSize));
}

void WriteFrozenSection(TSectionWriter& writer, TIndexHold& hold, const TCurSection& c,
                        TIndexRecord& index, MsgTimeOf& msgTime, bool* changed) {
  WriteColored("Ignored freezed file!\r\n", kColorNotice);
  LogLine("Freezed: " + FileNamePart(c.FileName) + "...", kLogPlus);
  // No file is written; the section is recorded under the name it would have had.
  RegisterSection(c, index, platform::Format("%04x_%-d.UUE", {index.Group, c.SectionNo}),
                  msgTime);
  if (hold.Holding) {
    *changed = true;
  } else {
    writer.WriteIndexFile(index);
  }
}

// Whether the record names the file (a section or a dupe of one).
bool IndexNames(const TIndexRecord& index, const std::string& part) {
  const std::string upper = UpperStr(part);
  for (const auto& s : index.Sections) {
    if (UpperStr(s->FileName) == upper) return true;
    for (const auto& d : s->Dupes)
      if (UpperStr(d->FileName) == upper) return true;
  }
  return false;
}

// The first bytes of the file at path (fewer when it is shorter); false
// when it can't be read.
bool ReadHead(const std::string& path, size_t size, std::string* head) {
  platform::BufStream in(path, platform::OpenMode::kReadPlain, 256);
  if (!in.Ok()) return false;
  head->assign(std::min<size_t>(static_cast<size_t>(in.GetSize()), size), '\0');
  in.Read(head->data(), head->size());
  return in.Ok();
}

// Whether the file begins as our section files or index files do (or is
// empty: a run killed before its first write).
bool IsOurSectionFile(const std::string& path) {
  std::string head;
  return ReadHead(path, std::string_view(kGeneratedByLine).size(), &head) && BeginsAsSectionFile(head);
}

bool IsOurIndexFile(const std::string& path) {
  std::string head;
  return ReadHead(path, 4, &head) && BeginsAsIndexFile(head);
}

// A section file of this index's file that the index doesn't name: written
// by a run killed before it wrote the index. The rerun takes it over.
bool IsOrphanSection(const std::string& path, const TIndexRecord& index) {
  if (IndexNames(index, FileNamePart(path))) return false;
  platform::BufStream in(path, platform::OpenMode::kReadPlain, 1024);
  if (!in.Ok()) return false;
  std::string head(static_cast<size_t>(std::min<int64_t>(in.GetSize(), 1024)), '\0');
  in.Read(head.data(), head.size());
  if (!in.Ok()) return false;
  return head.compare(0, std::char_traits<char>::length(kGeneratedByLine), kGeneratedByLine) == 0 &&
         head.find("\r\n* File: " + index.FileName + ", Normal, ") != std::string::npos;
}

// While writes are held back, the record goes back to the held ones when
// the section is done with it, however it ends.
class HeldBack {
 public:
  HeldBack(TIndexHold& hold, TSectionNames& names, std::unique_ptr<TIndexRecord>& index, bool isNew)
      : hold_(hold), names_(names), index_(index), isNew_(isNew) {}
  ~HeldBack() {
    if (!hold_.Holding || !index_) return;
    const std::string part = FileNamePart(index_->IndexName);
    auto [it, first] = hold_.Held.try_emplace(UpperStr(part));
    HeldIndex& h = it->second;
    if (first) h.onDisk = !isNew_;
    h.changed = h.changed || changed;
    if (!pendingFile.empty()) h.pending.push_back(pendingFile);
    if (journaledIndex) h.journaled = true;
    h.record = std::move(index_);
    // Found by the next section before it is on disk.
    names_.NoteIndexFile(part);
    names_.NoteBaseName(Settings.UuePath + part);
  }
  bool changed = false;
  std::string pendingFile;  // a new section file the index doesn't name on disk yet
  bool journaledIndex = false;  // the new index went into the journal

 private:
  TIndexHold& hold_;
  TSectionNames& names_;
  std::unique_ptr<TIndexRecord>& index_;
  bool isNew_;
};

void ReportIfComplete(TSortedStrings& received, const TCurSection& c, TIndexRecord& index) {
  if (!index.IsComplete()) return;
  SetColor(kColorNotice);
  WriteMsg("Received '" + c.FileName + "' from area '" + c.Area + "'\r\n");
  LogLine("RCVD: " + c.FileName + " (" + c.Area + ", " +
              LongToText(static_cast<int32_t>(index.Sections.size())) + ", " +
              LongToText(index.TotalBytes) + "b)",
          kLogEquals);
  received.Insert(index.IndexName);
}

}  // namespace

TMsgText::TMsgText(TSectionWriter& writer, uint16_t size) : writer_(writer) {
  writer_.textBuffer_.reset(new char[size ? size : 1]());
  writer_.textCapacity_ = size;
}

TMsgText::~TMsgText() {
  writer_.textBuffer_.reset();
  writer_.textCapacity_ = 0;
}

TSectionWriter::TSectionWriter() : hold_(std::make_unique<TIndexHold>()) {}

TSectionWriter::~TSectionWriter() = default;

std::string SubjToComment(const TCurSection& section) { return CleanSubject(section.Subj); }

std::unique_ptr<TSectionTemp> CreateSectionFile(const TCurSection& section,
                                                const std::string& name) {
  return CreateSection(section, name, platform::NameTaken(name));
}

std::unique_ptr<TIndexRecord> TSectionWriter::FindOrCreateIndex(const TCurSection& section,
                                                               const std::string& fileName) {
  MsgTimeOf msgTime(section);
  return FindOrCreate(*hold_, Names, section, fileName, msgTime);
}

std::unique_ptr<TIndexRecord> TSectionWriter::FindIndexNamed(const TCurSection& section,
                                                             const std::string& fileName,
                                                             const std::string& indexName) {
  MsgTimeOf msgTime(section);
  return FindOrCreate(*hold_, Names, section, fileName, msgTime, nullptr, &indexName);
}

void TSectionWriter::WriteIndexFile(const TIndexRecord& index) {
  TStoreIndex how;
  how.sync = false;  // the run syncs the base before the mail goes
  how.bufSize = Settings.IndexBufSize;
  how.inPlaceWhenNew = true;
  int error = 0;
  if (!StoreIndexFile(index, IndexPath(index), how, &error)) WriteFailed(*hold_, error);
  Names.NoteIndexFile(FileNamePart(index.IndexName));
}

bool EraseSectionFiles(const TIndexRecord& index) {
  bool ok = true;
  auto erase = [&](const TSectionRecord& r) {
    // Only names inside the base directory: the record comes from a file.
    std::string part = FileNamePart(r.FileName);
    if (!part.empty() && !EraseIfExists(Settings.UuePath + part)) ok = false;
  };
  for (const auto& s : index.Sections) {
    erase(*s);
    for (const auto& d : s->Dupes) erase(*d);
  }
  return ok;
}

void TSectionWriter::WriteSection(TCurSection& c, std::string_view text) {
  CutSectionFields(c);
  const bool keepKludges = Settings.KeepKludges != 0;
  const bool keepSeenBy = Settings.KeepSeenBy != 0;
  if (IsLogFull()) LogSectionMessage(c);
  if (c.IsBad) {
    WriteBadSection(*hold_, Names, c, text, keepSeenBy);
    return;
  }

  MsgTimeOf msgTime(c);
  bool newIndex = false;
  std::unique_ptr<TIndexRecord> index =
      FindOrCreate(*hold_, Names, c, c.FileName, msgTime, &newIndex);
  if (!index) return;
  HeldBack held(*hold_, Names, index, newIndex);
  if (index->Frozen) {
    WriteFrozenSection(*this, *hold_, c, *index, msgTime, &held.changed);
    return;
  }

  // A file a killed run left under the section's own name is taken over,
  // whatever SECTIONEXIST says: it holds what this section brings again.
  const std::string plain =
      Settings.UuePath + platform::Format("%04x_%-d.UUE", {index->Group, c.SectionNo});
  const bool orphan = Names.BaseNameTaken(plain) && IsOrphanSection(plain, *index);
  bool reused = false;
  auto reusable = [&](const std::string& path) { return reused = IsOrphanSection(path, *index); };
  std::string name = orphan ? plain : Names.SectionFileName(index->Group, c.SectionNo, reusable);
  if (name.empty()) return;
  // A name picked for SECTIONEXIST RENAME was just found free (or left by a
  // killed run).
  const bool existed = orphan || reused ||
                       (Settings.SectionExist != kSectionRename && Names.BaseNameTaken(name));
  if (existed && !orphan && Settings.SectionExist == kSectionSkip) {
    WriteMsg("Skipped section: " + platform::ShownPath(name) + "\r\n");
    LogLine("Skipped section: " + FileNamePart(platform::ShownPath(name)), kLogPlain);
    return;
  }
  // A file the index on disk doesn't name is journaled before it takes its
  // name: a run killed before the index follows leaves it to the next run.
  const bool unnamed = !existed || orphan || reused;
  if (hold_->Holding && unnamed) {
    auto h = hold_->Held.find(UpperStr(FileNamePart(index->IndexName)));
    const bool indexNew = h == hold_->Held.end() ? newIndex : !h->second.onDisk;
    if (!indexNew) {
      JournalFile(*hold_, name, *index);
    } else if (h == hold_->Held.end() || !h->second.journaled) {
      JournalFile(*hold_, "", *index);  // once for the index and its group
      held.journaledIndex = true;
    }
  }
  std::unique_ptr<TSectionTemp> file;
  // A name held by what isn't a file (a dangling link) is replaced, never
  // followed or read.
  if (existed && !orphan && Settings.SectionExist == kSectionAppend &&
      platform::FileExists(name)) {
    WriteColored("Appending to " + platform::ShownPath(name) + "...", kColorInfo);
    LogLine("App: " + FileNamePart(platform::ShownPath(name)) + "...", kLogPlus);
    // The old content and the new block go to a new file that replaces it.
    file = std::make_unique<TSectionTemp>(DirOf(name), Settings.SectionBufSize);
    if (!file->Ok() || !file->CopyFrom(name, Settings.SectionBufSize))
      WriteFailed(*hold_, file->ErrorCode());
  } else {
    file = CreateSection(c, name, existed);
  }
  if (!file->Ok()) WriteFailed(*hold_, file->ErrorCode());
  TSectionTemp& sectionFile = *file;
  WriteSectionBody(*hold_, c, text, sectionFile, keepKludges, keepSeenBy);

  RegisterSection(c, *index, name, msgTime);
  if (hold_->Holding) {
    // The index follows before the mail may go (FlushIndexFiles); a file
    // put in place before a kill is journaled for the rerun to remove.
    held.changed = true;
    Names.NoteBaseName(name);
    if (!sectionFile.Commit(name)) WriteFailed(*hold_, sectionFile.ErrorCode());
    if (unnamed) held.pendingFile = name;
    ReportIfComplete(ReceivedList, c, *index);
    SetColor(kColorNormal);
    return;
  }
  // Both files are finished before either is put in place, so a failed
  // write leaves the base as it was: a new section file is kept only once
  // the index names it, and goes when that fails.
  std::unique_ptr<TSectionTemp> indexFile = StoreIndexTemp(*hold_, *index, !newIndex);
  if (existed && !sectionFile.Commit(name)) WriteFailed(*hold_, sectionFile.ErrorCode());
  if (!indexFile->Commit(IndexPath(*index))) WriteFailed(*hold_, indexFile->ErrorCode());
  if (!existed) sectionFile.Commit(name);
  Names.NoteIndexFile(FileNamePart(index->IndexName));

  ReportIfComplete(ReceivedList, c, *index);
  SetColor(kColorNormal);
}

void TSectionWriter::FlushIndexFiles() {
  for (auto& [key, h] : hold_->Held) {
    if (!h.changed || !h.record) continue;
    // Its section files are in place before it names them. A new index is
    // written in place when the journal names it first:
    // a run killed before the journal is emptied loses it to the next run,
    // whole or not, with its section files (their mail is still in the
    // packet). Else it is written whole under a temporary name first, so a
    // kill never leaves half an index; a name free for a new index taken
    // meanwhile is another's.
    if (!h.onDisk && hold_->Journal && !h.journaled) {
      JournalFile(*hold_, "", *h.record);
      h.journaled = true;
    }
    const bool inPlace = !h.onDisk && h.journaled;
    std::unique_ptr<TSectionTemp> file = StoreIndexTemp(*hold_, *h.record, !inPlace);
    if (!file->Commit(IndexPath(*h.record), h.onDisk)) WriteFailed(*hold_, file->ErrorCode());
    h.changed = false;
    h.onDisk = true;
    h.pending.clear();
  }
  // Every file the journal names is named by its index now.
  if (int rc = ClearJournal(*hold_)) WriteFailed(*hold_, rc);
  Names.RevalidateBaseListing();
}

void TSectionWriter::HoldIndexWrites(bool hold, platform::File* journal) {
  if (!hold) {
    FlushIndexFiles();
    hold_->Held.clear();
  }
  hold_->Holding = hold;
  hold_->Journal = hold ? journal : nullptr;
  hold_->JournalUsed = false;
  Names.TrustBaseListing(hold);
}

void TSectionWriter::DropHeldIndexes() {
  hold_->Held.clear();
  hold_->Holding = false;
  hold_->Journal = nullptr;
  hold_->JournalUsed = false;
}

void TSectionWriter::Reset() {
  Names.Reset();
  DropHeldIndexes();
}

void RecoverSectionJournal(const std::string& path, platform::File& journal) {
  std::string text;
  {
    platform::BufStream in(path, platform::OpenMode::kRead, 4096);
    if (!in.Ok()) return;
    text.resize(static_cast<size_t>(in.GetSize()));
    in.Read(text.data(), text.size());
    if (!in.Ok()) return;
  }
  if (text.empty()) return;
  // The files of each index the killed run journaled; the groups of the
  // new ones.
  std::map<std::string, std::vector<std::string>> byIndex;
  std::map<std::string, int> newIndexes;  // upper-cased index name -> group
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;  // a line cut by the kill: nothing was made after it
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string what = line.substr(0, space);
    const std::string indexPart = FileNamePart(line.substr(space + 1));
    if (indexPart.empty() || !IsIndexFileName(UpperStr(indexPart))) continue;
    if (what.size() == 6 && what.compare(4, 2, kGroupMask) == 0 &&
        std::all_of(what.begin(), what.begin() + 4, IsHexDigit)) {
      newIndexes[UpperStr(indexPart)] = static_cast<int>(std::stoul(what.substr(0, 4), nullptr, 16));
      byIndex[indexPart];
    } else if (SectionFileGroup(FileNamePart(what)) >= 0) {  // only our own names
      byIndex[indexPart].push_back(FileNamePart(what));
    }
  }
  std::vector<platform::DirName> listing;  // read once, when a new index needs it
  bool listed = false;
  for (const auto& [indexPart, parts] : byIndex) {
    auto fresh = newIndexes.find(UpperStr(indexPart));
    if (fresh != newIndexes.end()) {
      // Written in place after the journal named it: gone, whole or not,
      // with every file of its group (the group was free when the run began).
      const std::string file = Settings.UuePath + indexPart;
      if (platform::FileExists(file) && IsOurIndexFile(file)) RemoveStaleFile(file);
      if (!listed) platform::ListDirNames(Settings.UuePath, &listing);
      listed = true;
      for (const platform::DirName& e : listing) {
        const std::string path = Settings.UuePath + e.name;
        if (!e.isDir && SectionFileGroup(e.name) == fresh->second && IsOurSectionFile(path))
          RemoveStaleFile(path);
      }
      continue;
    }
    const std::unique_ptr<TIndexRecord> index =
        LoadIndexFile(Settings.UuePath + indexPart, Settings.IndexBufSize);
    for (const std::string& part : parts) {
      if (index && IndexNames(*index, part)) continue;
      const std::string file = Settings.UuePath + part;
      if (platform::FileExists(file) && IsOurSectionFile(file)) RemoveStaleFile(file);
    }
  }
  if (journal.Seek(0) == platform::kDosOk) journal.Truncate();
}
