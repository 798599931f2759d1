#include "decoder/erasure_batch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/index_record.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/background_erase.h"
#include "platform/env.h"

namespace {

// The index file and every section and dupe section file of an index, as
// whole paths in UUE_PATH (only names inside it: the record comes from a file).
std::vector<std::string> BaseFilesOf(const TIndexRecord& index) {
  std::vector<std::string> files = {Settings.UuePath + FileNamePart(index.IndexName)};
  auto add = [&](const TSectionRecord& r) {
    std::string part = FileNamePart(r.FileName);
    if (!part.empty()) files.push_back(Settings.UuePath + part);
  };
  for (const auto& s : index.Sections) {
    add(*s);
    for (const auto& d : s->Dupes) add(*d);
  }
  return files;
}

// EraseIfExists of each file, the erasures side by side.
bool EraseFiles(const std::vector<std::string>& files) {
  const std::vector<int> results = platform::GetEnv()->EraseFiles(files, true);
  return std::all_of(results.begin(), results.end(),
                     [](int rc) { return rc == platform::kDosOk; });
}

// A sync costs the same for one file as for many: erasures wait until this
// many files or bytes were placed.
constexpr size_t kBatchFiles = 32;
constexpr int64_t kBatchBytes = int64_t{64} << 20;
// An idle eraser takes what waits once it is a few megabytes: the batch
// left at the end, whose sync and erasures nothing overlaps, stays small.
constexpr int64_t kIdleBatchBytes = int64_t{4} << 20;

// An index whose erasure waits for the file placed for it to reach the disk.
struct TWaitingErasure {
  std::vector<std::string> files;  // the index file first, then its sections
  bool announced;                  // the followers' "Erasing index and uue files..."
  int place;                       // where its texts go in the held output
};

struct TErasureQueue {
  std::vector<TWaitingErasure> waiting;
  std::vector<std::string> areas;  // where the files went: one sync covers them all
  std::string uuePath;             // the base directory the waiting indexes are in
  int64_t bytes = 0;
  int batches = 0;                 // open TErasureBatch scopes
  // The batch handed over last: its sync and erasures go on while the next
  // files are decoded, and its texts wait until they are done.
  std::vector<TWaitingErasure> erasing;
  platform::BackgroundErasure eraser;

  bool Pending() const { return !waiting.empty() || !erasing.empty(); }
};

TErasureQueue& Erasures() {
  static TErasureQueue queue;
  return queue;
}

// Each index's own console text and log line, at the place its file's
// output kept for them: what followed waited, so they read as if the
// erasure had come at once.
void ReportErasures(const std::vector<TWaitingErasure>& erased, bool onDisk) {
  for (const TWaitingErasure& w : erased) {
    FillHeldPlace(w.place, [&] {
      if (w.announced) WriteMsg("Erasing index and uue files...");
      if (!onDisk) {
        WriteColored("I/O error!\r\n", kColorError);
        LogLine("I/O Error!", kLogError);
        return;
      }
      if (!w.announced) return;
      if (IsLogFull()) LogLine("Erased uue & index.", kLogPlain);
      WriteColored("Ok\r\n", kColorBanner);
    });
  }
}

// Waits for the batch being erased and reports it.
void FinishErasing();

void FinishErasing() {
  TErasureQueue& queue = Erasures();
  if (queue.erasing.empty()) return;
  const bool onDisk = queue.eraser.Wait().sync == platform::kDosOk;
  const std::vector<TWaitingErasure> erased = std::move(queue.erasing);
  queue.erasing.clear();
  ReportErasures(erased, onDisk);
}

// One sync of every area touched, then, unless it failed, the erasures, all
// while the next files are decoded; the batch before is reported first.
// After a failed sync nothing is erased: the indexes stay beside their
// placed files. finish: wait for this batch too, so that nothing is left
// going on.
void DoWaitingErasures(bool finish) {
  TErasureQueue& queue = Erasures();
  if (!queue.waiting.empty()) {
    FinishErasing();
    // All at once: where the disk is slow to free blocks, side by side
    // goes many times faster.
    std::vector<std::string> files;
    for (const TWaitingErasure& w : queue.waiting)
      files.insert(files.end(), w.files.begin(), w.files.end());
    queue.erasing = std::move(queue.waiting);
    queue.waiting.clear();
    queue.bytes = 0;
    queue.eraser.Start(platform::GetEnv(), std::exchange(queue.areas, {}), files);
  }
  if (finish) FinishErasing();
}

// Output that must follow all held output (an error, a child program, the
// end) waits for every erasure's outcome.
void SettleErasures() { DoWaitingErasures(true); }

}  // namespace

void ReportFinishedBatch() {
  TErasureQueue& queue = Erasures();
  if (!queue.erasing.empty() && queue.eraser.Done()) FinishErasing();
}

void EraseOnceOnDisk(const TIndexRecord& index, const std::vector<std::string>& areas,
                     int64_t bytes, bool announced) {
  TErasureQueue& queue = Erasures();
  if (queue.Pending() && queue.uuePath != Settings.UuePath) DoWaitingErasures(true);
  queue.uuePath = Settings.UuePath;
  SetHeldSettler(&SettleErasures);
  queue.waiting.push_back({BaseFilesOf(index), announced, MarkHeldPlace()});
  for (const std::string& area : areas)
    if (std::find(queue.areas.begin(), queue.areas.end(), area) == queue.areas.end())
      queue.areas.push_back(area);
  queue.bytes += bytes;
  if (queue.batches == 0 || queue.waiting.size() >= kBatchFiles || queue.bytes >= kBatchBytes ||
      (queue.eraser.Done() && queue.bytes >= kIdleBatchBytes))
    DoWaitingErasures(queue.batches == 0);
}

bool EraseIndexAndSections(const TIndexRecord& index) { return EraseFiles(BaseFilesOf(index)); }

TErasureBatch::TErasureBatch() {
  TErasureQueue& queue = Erasures();
  // The walk's test of waiting names holds within one base directory.
  if (queue.Pending() && queue.uuePath != Settings.UuePath) DoWaitingErasures(true);
  ++queue.batches;
}

TErasureBatch::~TErasureBatch() {
  if (ended_) return;
  // Unwinding after a fatal or run-time error: what was placed still lets
  // its base go; a failure here must not end the program a second way.
  try {
    End();
  } catch (...) {
  }
}

void TErasureBatch::End() {
  if (ended_) return;
  ended_ = true;
  if (--Erasures().batches == 0) DoWaitingErasures(true);
}

bool ErasureWaits(const std::string& indexPath) {
  const TErasureQueue& queue = Erasures();
  auto named = [&](const TWaitingErasure& w) { return UpperStr(w.files.front()) == UpperStr(indexPath); };
  return std::any_of(queue.waiting.begin(), queue.waiting.end(), named) ||
         std::any_of(queue.erasing.begin(), queue.erasing.end(), named);
}
