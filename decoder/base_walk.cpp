#include "decoder/base_walk.h"

#include <memory>
#include <vector>

#include "base/base_files.h"
#include "base/index_record.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "base/base_collection.h"
#include "decoder/erasure_batch.h"
#include "decoder/esc_poll.h"
#include "decoder/index_decode.h"
#include "platform/env.h"

namespace {

// The index files among the plain files of UUE_PATH matching mask: a
// PHOTO.JPG beside them matches "*.J*" but is no index, nor is one whose
// erasure waits. Each as it is spelled on disk: a name in another case is
// looked up in the directory's listing, which has to be read again while
// erasures change the directory.
std::vector<std::string> IndexFilesMatching(const std::string& mask) {
  std::vector<std::string> names;
  for (const platform::FindEntry& entry : ListBaseFiles(Settings.UuePath, mask, IsIndexFileName))
    if (!ErasureWaits(Settings.UuePath + entry.name)) names.push_back(entry.realName);
  return names;
}

// The walk SearchBase makes, by its options.
void Walk(TDecoderRun& run, const std::string& mask) {
  WriteColored("\xFE Searching base at '" + Settings.UuePath + "'...\r\n", kColorInfo);
  const std::string& area = run.Options.AreaMask;
  if (!area.empty()) {
    WriteColored("\xFE Decoding from area '" + area + "'\r\n", kColorInfo);
    if (IsLogFull()) LogLine("Forced area scan of '" + area + "'", kLogDash);
    DecodeUnsorted(run, mask);
  } else if (run.Options.Sorted) {
    DecodeSorted(run, mask);
  } else {
    DecodeUnsorted(run, mask);
  }
}

}  // namespace

void SearchBase(TDecoderRun& run, const std::string& mask) {
  TErasureBatch batch;
  Walk(run, mask);
  batch.End();
}

void DecodeUnsorted(TDecoderRun& run, const std::string& mask) {
  for (const std::string& name : IndexFilesMatching(mask)) {
    bool readable = false;
    std::unique_ptr<TIndexRecord> record =
        LoadIndexFile(Settings.UuePath + name, Settings.IndexBufSize, &readable);
    if (CheckUserAbort()) return;
    if (readable) DecodeIndex(run, Settings.UuePath + name, record.get());
  }
}

void DecodeSorted(TDecoderRun& run, const std::string& mask) {
  TBaseCollection base;
  base.SortBy = kSortArea;
  base.Filter = kShowNormal;
  base.Direction = 0;
  base.Duplicates = true;
  base.DisposeRejected = true;
  WriteColored("\xFE Sorting indexes...\r\n", kColorInfo);
  for (const std::string& name : IndexFilesMatching(mask)) {
    bool readable = false;
    std::unique_ptr<TIndexRecord> record =
        LoadIndexFile(Settings.UuePath + name, Settings.IndexBufSize, &readable);
    if (record) base.Insert(record.release());
  }
  for (TIndexRecord* record : base) {
    if (CheckUserAbort()) return;
    DecodeIndex(run, Settings.UuePath + record->IndexName, record);
    if (CheckUserAbort()) return;
  }
}

