// Loading the base into the viewer: every index file of the base directory
// and every queue file of the description directory becomes one of the
// state's records, either read from disk or, with fast loading, taken from the
// two caches in the program directory when the file's time is unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/base_collection.h"
#include "base/index_record.h"
#include "base/queue_file.h"
#include "common/dates.h"
#include "viewer/viewer_app.h"

// Description lines of a decoded file (and lines of the file viewer).
using TLineCollection = std::vector<std::string>;

// One file found on disk during fast loading.
struct TIndexFileEntry {
  uint8_t Kind = 0;      // 0 an index file, 1 a queue file
  std::string Name;      // upper-cased, as the directory search lists it
  std::string RealName;  // the name on disk, to open it without a search
  bool Found = false;    // a cached record claimed it
  uint32_t Time = 0;     // packed DOS date and time
};

// The entries ordered by name (byte order), found by binary search.
class TIndexFileList {
 public:
  void Add(TIndexFileEntry entry) { items_.push_back(std::move(entry)); }
  // Orders the entries; call once all are added.
  void Sort();
  // The entry of that kind under the whole name, nullptr when none.
  TIndexFileEntry* Find(uint8_t kind, const std::string& name);
  std::vector<TIndexFileEntry>& Items() { return items_; }

 private:
  std::vector<TIndexFileEntry> items_;
};

// What loading shows on the screen while it runs; the default shows nothing
// and is never interrupted, so loading runs the same without a screen.
class TLoadingUi {
 public:
  virtual ~TLoadingUi() = default;
  virtual void Begin(const std::string& /*title*/, const std::string& /*text*/) {}
  // The bottom row's message (slow loading only); the first call puts it up.
  virtual void ShowName(const std::string& /*name*/) {}
  // Polls the keyboard once without waiting: true for a pending Esc.
  virtual bool EscPending() { return false; }
  virtual void End() {}
  // "Loading aborted by user!"
  virtual void Aborted() {}
};

// The current date at 00:00:00, taken once per loading.
DosDateTime TodayDate();
// Days from the date of a record's CacheTime to today; 0 for a time ahead.
uint16_t DaysSince(const uint16_t cacheTime[6], const DosDateTime& today);

// Loads the base into the state's records (fast loading by the setup's
// option) and answers the view over them, filtered and sorted by the setup.
std::unique_ptr<TBaseCollection> LoadBase(TViewerState& state, TLoadingUi* ui = nullptr);
// Inserts every item of source, in order, through the view's Insert.
void InsertAll(TBaseCollection& view, const TRecordList& source);

// Slow loading: every index file read from disk; Esc ends it early. The
// bottom line names a file at most every 50 ms (Env clock), and the last
// one at the end.
void LoadIndexFiles(TViewerState& state, TLoadingUi* ui = nullptr);
// Fast loading through both caches.
void LoadWithCaches(TViewerState& state, TLoadingUi* ui = nullptr);
// The caches of the state's records, written beside the old ones and renamed
// into place; false when the write failed (the old cache then stays).
bool WriteBaseCache(const TViewerState& state);
bool WriteDecodedCache(const TViewerState& state);

// Reads one index file into list with the file's time; an empty or damaged
// file gives nothing.
void LoadIndexInto(const std::string& path, TRecordList& list, uint32_t fileTime,
                   const DosDateTime& today);
// Reads one queue file into list. A file that holds no record is erased; one
// that can't be opened or read stays. checkLostLinks: a record whose
// decoded file is gone is dropped.
void LoadQueueFile(const std::string& path, TRecordList& list, bool checkLostLinks);
// Reads every queue file of QueueDir into list.
void LoadQueueFiles(TRecordList& list, bool checkLostLinks);

// The description lines of a decoded record, read from its queue file; the
// read that meets the end adds one empty last line.
TLineCollection ReadDescriptionLines(const TDecodedRecord& record);

// True for a queue file name: the extension Q and two hexadecimal digits.
bool IsQueueFileName(const std::string& name);
