#include "viewer/base_loading.h"

#include <algorithm>

#include "base/base_files.h"
#include "base/section_temp.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "viewer/busy_cursor.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"


namespace {

constexpr size_t kIndexFileBuf = 2048;
constexpr size_t kQueueFileBuf = 1024;
constexpr size_t kCacheReadBuf = 8192;
constexpr size_t kBaseCacheWriteBuf = 16384;
constexpr size_t kDecodedCacheWriteBuf = 8192;

constexpr int64_t kNameEveryMs = 50;

// The time of day on the Env clock, in milliseconds.
int64_t ClockMs() {
  const platform::DateTime t = platform::GetEnv()->Now();
  return ((int64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
}

int64_t SecondsOf(const DosDateTime& dt) {
  return int64_t{DateToJulian(dt.Year, dt.Month, dt.Day)} * 86400 + dt.Hour * 3600 +
         dt.Min * 60 + dt.Sec;
}

void SetCacheTime(TIndexRecord& r, uint32_t packed) {
  DosDateTime dt = UnpackDosDateTime(packed);
  const uint16_t t[6] = {dt.Year, dt.Month, dt.Day, dt.Hour, dt.Min, dt.Sec};
  std::copy(t, t + 6, r.CacheTime);
}

// File times step by two seconds: a file that changed less than two seconds
// before it is read may change again under the same time, which the caches
// could never tell from no change. Asked before the read.
bool ChangedJustNow(uint32_t fileTime) {
  return SecondsOf(DateTimeNow()) < SecondsOf(UnpackDosDateTime(fileTime)) + 2;
}

// How the reading of one queue file ended.
enum class QueueRead { kRecord, kKeep, kErase };

// Reads the record of a queue file. A file that can't be opened or read is
// kept; one that ends before a whole record is erased. A record whose decoded
// file is gone (when lost links are checked) is dropped, its queue file erased
// only when the file's directory is there: an unmounted disk loses nothing.
QueueRead ReadQueueRecord(const std::string& path, std::unique_ptr<TDecodedRecord>* out,
                          bool checkLostLinks) {
  platform::BufStream s(path, platform::OpenMode::kRead, kQueueFileBuf);
  if (!s.Ok()) return QueueRead::kKeep;
  auto r = TDecodedRecord::Load(s);
  if (!r) return s.ErrorInfo() != platform::kDosOk ? QueueRead::kKeep : QueueRead::kErase;
  if (checkLostLinks && !platform::FileExists(r->DecodedPath))
    return platform::DirectoryExists(DirPart(r->DecodedPath)) ? QueueRead::kErase
                                                              : QueueRead::kKeep;
  r->Complete = 1;
  *out = std::move(r);
  return QueueRead::kRecord;
}

// Writes the records of one kind as a cache, beside the old cache first.
bool WriteCache(const std::string& path, const TRecordList& list, bool decoded, size_t bufSize) {
  TSectionTemp temp(DirPart(path), bufSize);
  if (!temp.Ok()) return false;
  for (const auto& item : list) {
    if (!item || IsDecodedRecord(*item) != decoded) continue;
    TIndexRecord& r = *item;
    uint16_t kept[6];
    std::copy(r.CacheTime, r.CacheTime + 6, kept);
    // No time for an unsettled file: the next loading reads it again.
    if (r.CacheUnsettled) std::fill(r.CacheTime, r.CacheTime + 6, 0);
    if (decoded)
      static_cast<TDecodedRecord&>(r).Store(temp.Stream(), true);
    else
      r.Store(temp.Stream(), true);
    std::copy(kept, kept + 6, r.CacheTime);
  }
  return temp.Finish() && temp.Commit(path, true);
}

}  // namespace

void TIndexFileList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TIndexFileEntry& a, const TIndexFileEntry& b) { return a.Name < b.Name; });
}

TIndexFileEntry* TIndexFileList::Find(uint8_t kind, const std::string& name) {
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const TIndexFileEntry& e, const std::string& key) { return e.Name < key; });
  for (; it != items_.end() && it->Name == name; ++it)
    if (it->Kind == kind) return &*it;
  return nullptr;
}

bool IsQueueFileName(const std::string& name) {
  std::string ext = GetExtension(FileNamePart(name));
  return ext.size() == 3 && (ext[0] == 'Q' || ext[0] == 'q') &&
         IsHexDigit(ext[1]) && IsHexDigit(ext[2]);
}

DosDateTime TodayDate() {
  DosDateTime today = DateTimeNow();
  today.Hour = today.Min = today.Sec = 0;
  return today;
}

uint16_t DaysSince(const uint16_t cacheTime[6], const DosDateTime& today) {
  int32_t days = DateToJulian(today.Year, today.Month, today.Day) -
                 DateToJulian(cacheTime[0], cacheTime[1], cacheTime[2]);
  return static_cast<uint16_t>(std::clamp<int32_t>(days, 0, 0xFFFF));
}

void LoadIndexInto(const std::string& path, TRecordList& list, uint32_t fileTime,
                   const DosDateTime& today) {
  const bool unsettled = ChangedJustNow(fileTime);
  auto r = LoadIndexFile(path, kIndexFileBuf);
  if (!r) return;
  SetCacheTime(*r, fileTime);
  r->CacheAge = DaysSince(r->CacheTime, today);
  r->CacheUnsettled = unsettled;
  list.push_back(std::move(r));
}

void LoadQueueFile(const std::string& path, TRecordList& list, bool checkLostLinks) {
  // The file's own time, without listing its directory again.
  uint32_t fileTime = 0;
  if (platform::GetEnv()->GetFileTime(path, &fileTime) != platform::kDosOk) return;
  const bool unsettled = ChangedJustNow(fileTime);
  std::unique_ptr<TDecodedRecord> r;
  switch (ReadQueueRecord(path, &r, checkLostLinks)) {
    case QueueRead::kRecord:
      SetCacheTime(*r, fileTime);
      r->CacheAge = 0;
      r->CacheUnsettled = unsettled;
      list.push_back(std::move(r));
      break;
    case QueueRead::kErase: platform::GetEnv()->Erase(path); break;
    case QueueRead::kKeep: break;
  }
}

void LoadQueueFiles(TRecordList& list, bool checkLostLinks) {
  for (const auto& e : ListBaseFiles(QueueDir, "*.Q??", IsQueueFileName)) {
    const std::string path = QueueDir + e.realName;
    std::unique_ptr<TDecodedRecord> r;
    switch (ReadQueueRecord(path, &r, checkLostLinks)) {
      case QueueRead::kRecord:
        r->CacheAge = 0;
        list.push_back(std::move(r));
        break;
      case QueueRead::kErase: platform::GetEnv()->Erase(path); break;
      case QueueRead::kKeep: break;
    }
  }
}

void LoadIndexFiles(TViewerState& state, TLoadingUi* ui) {
  TLoadingUi none;
  if (!ui) ui = &none;
  BusyCursorOn();
  ui->Begin("Wait", "Loading uue indexes...");
  ui->ShowName("...");
  state.records.clear();
  const DosDateTime today = TodayDate();
  bool aborted = false;
  // A terminal takes far longer to show a name than loading takes to read
  // its file: the bottom line follows at most every kNameEveryMs, and shows
  // the last name at the end.
  int64_t shownAt = ClockMs();
  std::string unshown;
  for (const auto& e : ListBaseFiles(ViewerConfig.UuePath, "*.j??", IsIndexFileName)) {
    const int64_t now = ClockMs();
    // A clock set back, or midnight, counts as time gone by.
    if (now - shownAt >= kNameEveryMs || now < shownAt) {
      ui->ShowName(e.name);
      shownAt = now;
      unshown.clear();
    } else {
      unshown = e.name;
    }
    LoadIndexInto(ViewerConfig.UuePath + e.realName, state.records, e.time, today);
    if (ui->EscPending()) {
      aborted = true;
      break;
    }
  }
  if (!unshown.empty()) ui->ShowName(unshown);
  ui->End();
  BusyCursorOff();
  if (aborted) ui->Aborted();
}

void LoadWithCaches(TViewerState& state, TLoadingUi* ui) {
  TLoadingUi none;
  if (!ui) ui = &none;
  ui->Begin("Wait", "Loading and updating indexes...");
  const DosDateTime today = TodayDate();
  state.records.clear();
  const std::string& uuePath = ViewerConfig.UuePath;
  const std::string& descDir = ViewerConfig.DescriptionDir;

  TIndexFileList entries;
  for (auto& e : ListBaseFiles(uuePath, "*.j??", IsIndexFileName))
    entries.Add({0, e.name, e.realName, false, e.time});
  for (auto& e : ListBaseFiles(descDir, "*.Q??", IsQueueFileName))
    entries.Add({1, e.name, e.realName, false, e.time});
  entries.Sort();

  // Each cache is read up to its first record that doesn't load whole.
  {
    platform::BufStream s(state.baseCachePath, platform::OpenMode::kRead, kCacheReadBuf);
    while (s.Ok()) {
      auto r = TIndexRecord::Load(s, true);
      if (!r) break;
      TIndexFileEntry* e = entries.Find(0, UpperStr(r->IndexName));
      if (!e || e->Found) continue;
      e->Found = true;
      r->CacheAge = DaysSince(r->CacheTime, today);
      if (e->Time == PackedCacheTime(*r))
        state.records.push_back(std::move(r));
      else
        LoadIndexInto(uuePath + e->RealName, state.records, e->Time, today);
    }
  }
  {
    platform::BufStream s(state.decodedCachePath, platform::OpenMode::kRead, kCacheReadBuf);
    while (s.Ok()) {
      auto r = TDecodedRecord::Load(s, true);
      if (!r) break;
      // A lost link is judged where the queue file is read anew below.
      if (state.checkLostLinks && !platform::FileExists(r->DecodedPath)) continue;
      TIndexFileEntry* e = entries.Find(1, UpperStr(r->IndexName));
      if (!e || e->Found) continue;
      e->Found = true;
      r->CacheAge = DaysSince(r->CacheTime, today);
      if (e->Time == PackedCacheTime(*r)) {
        r->Complete = 1;
        state.records.push_back(std::move(r));
      } else {
        LoadQueueFile(descDir + e->RealName, state.records, state.checkLostLinks);
      }
    }
  }
  for (const TIndexFileEntry& e : entries.Items()) {
    if (e.Found) continue;
    if (e.Kind == 0)
      LoadIndexInto(uuePath + e.RealName, state.records, e.Time, today);
    else
      LoadQueueFile(descDir + e.RealName, state.records, state.checkLostLinks);
  }
  ui->End();
}

bool WriteBaseCache(const TViewerState& state) {
  return WriteCache(state.baseCachePath, state.records, false, kBaseCacheWriteBuf);
}

bool WriteDecodedCache(const TViewerState& state) {
  return WriteCache(state.decodedCachePath, state.records, true, kDecodedCacheWriteBuf);
}

void InsertAll(TBaseCollection& view, const TRecordList& source) {
  for (const auto& item : source)
    if (item) view.Insert(item.get());
}

std::unique_ptr<TBaseCollection> LoadBase(TViewerState& state, TLoadingUi* ui) {
  if (ViewerSetup.Options & kOptFastIndexLoading) {
    LoadWithCaches(state, ui);
    WriteDecodedCache(state);
  } else {
    LoadIndexFiles(state, ui);
    if (!ViewerConfig.DescriptionDir.empty()) LoadQueueFiles(state.records, state.checkLostLinks);
  }
  auto view = std::make_unique<TBaseCollection>(false);
  view->Duplicates = true;
  view->DisposeRejected = false;
  view->SortBy = ViewerSetup.SortBy;
  view->Filter = ViewerSetup.Filter;
  view->Direction = ViewerSetup.Direction;
  view->AgeFilter = ViewerSetup.AgeFilter != 0;
  view->AgeLimit = ViewerSetup.AgeDays;
  InsertAll(*view, state.records);
  return view;
}

TLineCollection ReadDescriptionLines(const TDecodedRecord& record) {
  TLineCollection lines;
  platform::BufStream s(QueueDir + record.IndexName, platform::OpenMode::kRead, kQueueFileBuf);
  s.Seek(record.TextPos);
  while (s.Ok()) lines.push_back(s.ReadStr());
  return lines;
}
