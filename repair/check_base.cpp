/*
 * Checks the section base in UUE_PATH against its indexes and brings the two back into line.
 * CheckBase loads the indexes first and gathers the names they hold, then lists the section and
 * dupe files, marks those an index names, and hands the unmarked ones to the re-indexer; what that
 * refuses goes to the bad folder. The Linked flag of the TCheckList entries carries the state from
 * step to step, so the steps depend on their order. With CheckOnly set, the run counts and reports
 * but erases, rebuilds and moves nothing. REINDEX is the same run with the indexes removed
 * beforehand.
 */
#include "repair/check_base.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "base/base_files.h"
#include "base/file_names.h"
#include "base/index_record.h"
#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "repair/reindex.h"
#include "repair/bad_folder.h"
#include "repair/repair_output.h"
#include "repair/repair_run.h"

namespace {

constexpr size_t kIndexLoadBuf = 1024;
// A section file smaller than this, that no index names, can't hold a
// section: it goes to the bad folder at once.
constexpr uint64_t kMinSectionFile = 200;

std::string Num(int64_t v) { return std::to_string(v); }

// What LoadCheckIndexes found.
struct TIndexScan {
  std::vector<TCheckIndex> Indexes;
  // Upper-cased names of every file a readable index names.
  std::unordered_set<std::string> Named;
};

// CHECK and REINDEX move files out of UUE_PATH; with BAD_PATH empty they
// would land in the current directory, with BAD_PATH = UUE_PATH they would
// be found again as lost.
void RequireBadPath(const TRepairOptions& options) {
  // A check-only run moves no file, so it needs no bad folder and may go on without one.
  if (options.CheckOnly) return;
  // An empty UUE_PATH means the current directory, so a BAD_PATH of "." is refused in that case
  // too.
  const std::string uue = Settings.UuePath.empty() ? "." : Settings.UuePath;
  if (Settings.BadPath.empty() || platform::SamePath(Settings.BadPath, uue))
    Fatal("BAD_PATH not set or same as UUE_PATH!");
}

// Copies out the names the later steps need, so the loaded record can be dropped, and enters each
// of them in scan.Named on the way. A file that only a damaged index names never gets in there, as
// such an index doesn't reach this function.
TCheckIndex ItemOf(const std::string& name, const TIndexRecord& r, TIndexScan& scan) {
  TCheckIndex item;
  item.Name = name;
  item.Group = r.Group;
  for (const auto& s : r.Sections) {
    item.Sections.push_back(s->FileName);
    scan.Named.insert(UpperStr(s->FileName));
    std::vector<std::string> dupes;
    for (const auto& d : s->Dupes) {
      dupes.push_back(d->FileName);
      scan.Named.insert(UpperStr(d->FileName));
    }
    // Pushed for a section without dupes too: Dupes[s] must belong to Sections[s], since
    // SearchLostIndexes walks both with one subscript.
    item.Dupes.push_back(std::move(dupes));
  }
  return item;
}

// Damaged indexes are only collected in the loop and erased after it, so an index that can't be
// read stops the run while all the others are still in place. File names are appended to dir as it
// stands, so it must be empty or end in a separator.
TIndexScan LoadCheckIndexes(const std::string& dir, TRepairRun& run) {
  WriteColored("\xFE Loading & checking indexes...\r\n", kColorInfo);
  LogLine("Checking indexes.", kLogPlus);
  TIndexScan scan;
  std::vector<std::string> bad;
  for (const platform::FindEntry& e : ListRepairIndexes(dir)) {
    platform::BufStream in(dir + e.realName, platform::OpenMode::kRead, kIndexLoadBuf);
    std::unique_ptr<TIndexRecord> r;
    if (in.Ok()) r = TIndexRecord::Load(in);
    // A file the system can't read is not a damaged index: nothing is
    // erased, and nothing is changed before the sysop looks at it.
    if (!in.Ok() && in.ErrorInfo() != platform::kDosOk) Fatal("Can't read index: " + e.realName);
    in.Close();
    if (!r) {
      WriteColored("Bad index detected: " + e.realName + "\r\n", kColorError);
      LogLine("Bad index: " + e.realName, kLogError);
      ++run.stats.IndexBad;
      bad.push_back(e.realName);
      continue;
    }
    // A mismatch is only a warning: the index still counts as good, is kept under its directory
    // name, and its files count as named.
    if (UpperStr(r->IndexName) != e.name) {
      WriteColored("Internal name mismatch warning: " + e.realName + " (must be: " + r->IndexName +
                       ")!\r\n",
                   kColorError);
      LogLine("Name mismatch: " + e.realName + " (must be: " + r->IndexName + ")!", kLogError);
    }
    scan.Indexes.push_back(ItemOf(e.name, *r, scan));
    ++run.stats.IndexGood;
  }
  const std::string count = Num(static_cast<int64_t>(scan.Indexes.size()));
  LogLine(count + " indexes checked.", kLogEquals);
  WriteColored("Ok, " + count + " indexes checked.\r\n", kColorBanner);

  if (!run.options.CheckOnly && !bad.empty()) {
    WriteColored("\xFE Erasing bad indexes... ", kColorInfo);
    LogLine("Erasing bad indexes.", kLogPlus);
    int erased = 0;
    for (const std::string& name : bad)
      if (platform::GetEnv()->Erase(dir + name) == platform::kDosOk) ++erased;
    // Counts the successful erasures only, so the statistics can show fewer erased than bad.
    run.stats.IndexErased += erased;
    WriteColored(Num(erased) + " bad indexes erased.\r\n", kColorBanner);
    LogLine(Num(erased) + " bad indexes erased.", kLogEquals);
  }
  return scan;
}

// The two file loaders differ only in these texts and counters.
struct TFileKind {
  const char* Mask;
  bool (*Wanted)(const std::string& name);  // DOS masks let NOTES.DOC through "*.D??"
  const char* Banner;
  const char* LogBanner;
  const char* Bad;
  const char* MovedBad;
  const char* Checked;
  // Pointers to members let the one loader count into either pair of fields of run.stats, as in
  // run.stats.*kind.Good.
  int TRepairStats::*Good;
  int TRepairStats::*BadCount;
};

const TFileKind kUueFiles = {"*.UUE",
                             nullptr,
                             "\xFE Loading & checking uue...",
                             "Checking uue...",
                             "Bad uue detected: ",
                             "Moved bad uue: ",
                             " uue checked.",
                             &TRepairStats::UueGood,
                             &TRepairStats::UueBad};
const TFileKind kDupeFiles = {"*.D??",
                              IsDupeFileName,
                              "\xFE Loading & checking dupes...",
                              "Checking dupes...",
                              "Bad dupe detected: ",
                              "Moved bad dupe: ",
                              " dupe(s) checked.",
                              &TRepairStats::DupeGood,
                              &TRepairStats::DupeBad};

// Lists the files of one kind that take part in the later steps, all still unlinked. It needs the
// names from LoadCheckIndexes: without them a short file that an index names would be taken for
// junk.
TCheckList LoadCheckFiles(const std::string& dir, const TFileKind& kind,
                          const std::unordered_set<std::string>& named, TRepairRun& run) {
  WriteColored(std::string(kind.Banner) + "\r\n", kColorInfo);
  LogLine(kind.LogBanner, kLogPlus);
  TCheckList list;
  for (const platform::FindEntry& e : ListBaseFiles(dir, kind.Mask, kind.Wanted, kRepairListAttr)) {
    // Size alone never moves a file an index names. A large one that none
    // names is re-indexed like any other: a section of a 64000-byte
    // message is legal and larger than 65000 bytes with its header.
    if (e.size < kMinSectionFile && !named.count(e.name)) {
      WriteColored(kind.Bad + e.realName + "\r\n", kColorError);
      ++(run.stats.*kind.BadCount);
      if (run.options.CheckOnly)
        LogLine(kind.Bad + e.realName, kLogDollar);
      else if (MoveToBadFolder(run.writer, dir + e.realName))
        LogLine(kind.MovedBad + e.realName, kLogDollar);
      // The file stays out of the list even when the move failed, so this run neither re-indexes
      // it nor tries to move it again.
      continue;
    }
    list.Add({e.name, e.realName, e.size, false});
    ++(run.stats.*kind.Good);
  }
  const std::string count = Num(static_cast<int64_t>(list.size()));
  WriteColored("Ok, " + count + kind.Checked + "\r\n", kColorBanner);
  LogLine(count + kind.Checked, kLogEquals);
  return list;
}

// Links each listed file to the first index entry that names it. The lost counters count index
// entries, not files: an entry is lost when its file isn't listed or was already linked. If two
// indexes name FOO.UUE and it exists, the first links it and the second adds one to UueLost. The
// indexes themselves aren't changed here.
void SearchLostIndexes(const TIndexScan& scan, TCheckList& uue, TCheckList& dupes,
                       TRepairStats& stats) {
  WriteColored("\xFE Searching for lost indexes...\r\n", kColorInfo);
  LogLine("Searching for lost indexes...", kLogPlus);
  SetColor(kColorBanner);
  const size_t count = scan.Indexes.size();
  for (size_t i = 0; i < count; ++i) {
    const int p = Percent(i + 1, count);
    // Shows multiples of five only, to save output: of three indexes just the last one prints, at
    // 100.
    if (p % 5 == 0) WriteMsg("\r" + Num(p) + "%");
    const TCheckIndex& item = scan.Indexes[i];
    for (size_t s = 0; s < item.Sections.size(); ++s) {
      if (!MarkLinked(uue, item.Sections[s])) ++stats.UueLost;
      for (const std::string& dupe : item.Dupes[s])
        if (!MarkLinked(dupes, dupe)) ++stats.DupeLost;
    }
  }
  WriteMsg("\r100% Ok.\r\n");
}

// Offers the files no index names to the re-indexer. Success sets Linked, which is what keeps
// MoveLostFiles from taking the file away afterwards; a refused file stays unlinked and is moved
// there.
void RebuildIndexes(TSectionWriter& writer, const std::string& dir, TCheckList& list) {
  WriteColored("\xFE (Re)Building indexes...\r\n", kColorInfo);
  LogLine("(Re)Building indexes...", kLogPlus);
  SetColor(kColorBanner);
  for (size_t i = 0; i < list.size(); ++i) {
    WriteMsg("\r" + Num(Percent(i + 1, list.size())) + "%\r");
    TCheckList::Entry& e = list[i];
    if (!e.Linked && ReindexSectionFile(writer, dir + e.RealName)) e.Linked = true;
  }
  WriteMsg("\r100% Ok.\r\n");
}

// Must run after RebuildIndexes, because by then an unlinked entry is a file that neither an index
// nor the re-indexer claimed. A file that can't be moved stays where it is and isn't logged.
void MoveLostFiles(TSectionWriter& writer, const std::string& dir, TCheckList& list) {
  WriteColored("\xFE Moving lost files to bad folder...\r\n", kColorInfo);
  writer.Names.BadNameCounter = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    TCheckList::Entry& e = list[i];
    if (e.Linked) continue;
    WriteMsg("\r" + Num(Percent(i + 1, list.size())) + "% ");
    if (MoveToBadFolder(writer, dir + e.RealName))
      LogLine("Lost " + e.RealName + " -> bad", kLogPlus);
  }
  WriteMsg("Ok.\r\n");
}

void ShowStatistics(const TRepairStats& s) {
  const std::string rule(46, '\xC4');
  // Right-aligned in 5 columns; a larger count is shown whole, not cut.
  auto n = [](int v) { return PadLeft(std::to_string(v), ' ', 5); };
  SetColor(kColorNormal);
  // The title takes 13 characters and the line behind it 33, together the 46 of the closing rule.
  WriteMsg("\xC4 Statistics " + std::string(33, '\xC4') + "\r\n");
  SetColor(kColorNotice);
  WriteMsg("INDEX: good: " + n(s.IndexGood) + ", bad: " + n(s.IndexBad) + ", erased: " +
           n(s.IndexErased) + "\r\n");
  WriteMsg("UUE:   good: " + n(s.UueGood) + ", bad: " + n(s.UueBad) + ",   lost: " + n(s.UueLost) +
           "\r\n");
  WriteMsg("DUPE:  good: " + n(s.DupeGood) + ", bad: " + n(s.DupeBad) + ",   lost: " +
           n(s.DupeLost) + "\r\n");
  SetColor(kColorNormal);
  WriteMsg(rule + "\r\n");
}

void LogStatistics(const TRepairStats& s) {
  LogLine("Indexes: good: " + Num(s.IndexGood) + ", bad: " + Num(s.IndexBad) + ", erased: " +
              Num(s.IndexErased),
          kLogEquals);
  LogLine("Uue: good: " + Num(s.UueGood) + ", bad: " + Num(s.UueBad) + ", lost: " + Num(s.UueLost),
          kLogEquals);
  LogLine("Dupe: good: " + Num(s.DupeGood) + ", bad: " + Num(s.DupeBad) + ", lost: " +
              Num(s.DupeLost),
          kLogEquals);
}

}  // namespace

// Keeps the entries sorted by Name, byte by byte, and unique, which the binary search in Find
// relies on. Name must come upper-cased, since Find upper-cases what it looks for. Of two entries
// with one name the first stays and the second is dropped.
void TCheckList::Add(Entry e) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), e.Name,
                             [](const Entry& a, const std::string& n) { return a.Name < n; });
  if (at != entries_.end() && at->Name == e.Name) return;
  entries_.insert(at, std::move(e));
}

// Ignores the case of name. Null when it isn't listed; the pointer holds only until the next Add,
// which may shift the entries.
TCheckList::Entry* TCheckList::Find(const std::string& name) {
  const std::string upper = UpperStr(name);
  auto at = std::lower_bound(entries_.begin(), entries_.end(), upper,
                             [](const Entry& a, const std::string& n) { return a.Name < n; });
  return at != entries_.end() && at->Name == upper ? &*at : nullptr;
}

// True only for the first call that finds the name, so a file can be claimed once; false covers
// both an unlisted name and one already claimed.
bool MarkLinked(TCheckList& list, const std::string& name) {
  TCheckList::Entry* e = list.Find(name);
  if (!e || e->Linked) return false;
  e->Linked = true;
  return true;
}

// Results of the erasures aren't looked at: an index that stays behind is loaded and checked by
// CheckBase like any other.
void RemoveIndexes(const std::string& dir) {
  WriteColored("\xFE Removing existing indexes...", kColorInfo);
  LogLine("Removing indexes...", kLogPlus);
  for (const platform::FindEntry& e : ListRepairIndexes(dir))
    platform::GetEnv()->Erase(dir + e.realName);
  WriteColored("Ok\r\n", kColorBanner);
}

void CheckMode(TRepairRun& run) {
  ShowModeBanner("CHECK", "* CHECK mode *");
  RequireBadPath(run.options);
  CheckBase(run);
}

void ReindexMode(TRepairRun& run) {
  ShowModeBanner("REINDEX", "* REINDEX mode *");
  // Has to come before RemoveIndexes: stopping for a bad BAD_PATH after it would leave the base
  // without its indexes.
  RequireBadPath(run.options);
  // -Check changes nothing: the indexes stay, and the run reports what
  // CHECK -Check would.
  if (!run.options.CheckOnly) RemoveIndexes(Settings.UuePath);
  CheckBase(run);
}

// The indexes come first because the file loaders need scan.Named, and linking comes before
// rebuilding because otherwise files that are already indexed would be indexed again.
void CheckBase(TRepairRun& run) {
  const std::string dir = Settings.UuePath;
  // The section writer learns the base directory afresh: indexes and files
  // went since it last looked.
  run.writer.Reset();
  TIndexScan scan = LoadCheckIndexes(dir, run);
  TCheckList uue = LoadCheckFiles(dir, kUueFiles, scan.Named, run);
  TCheckList dupes = LoadCheckFiles(dir, kDupeFiles, scan.Named, run);
  SearchLostIndexes(scan, uue, dupes, run.stats);
  if (!run.options.CheckOnly) {
    RebuildIndexes(run.writer, dir, uue);
    RebuildIndexes(run.writer, dir, dupes);
    // An empty list is skipped together with its progress lines.
    if (!uue.empty()) MoveLostFiles(run.writer, dir, uue);
    if (!dupes.empty()) MoveLostFiles(run.writer, dir, dupes);
  }
  // Quiet silences only the table on the screen; the log gets the figures in any case.
  if (!Settings.Quiet) ShowStatistics(run.stats);
  LogStatistics(run.stats);
}
