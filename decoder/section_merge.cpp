/*
 * Checks the section files of an index and joins them into one file in the temporary directory.
 * The join passes over a missing section and still succeeds, so a caller that needs the whole file
 * has to run CheckAllSectionsExist first.
 */
#include "decoder/section_merge.h"

#include "base/section_join.h"
#include "base/section_temp.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/path.h"

namespace {

constexpr size_t kMergeBufSize = 8192;

}  // namespace

bool CheckAllSectionsExist(const TIndexRecord& index) {
  for (const auto& section : index.Sections) {
    const std::string path = Settings.UuePath + section->FileName;
    if (!platform::FileExists(path)) {
      LogLine("Section not exist: " + path, kLogError);
      return false;
    }
  }
  return true;
}

std::string MergedSectionsPath() { return Settings.TempPath + "_TEMP_.UUE"; }

bool MergeSections(const TIndexRecord& index) {
  WriteMsg("Merging sections...");
  const std::string path = MergedSectionsPath();
  if (!EraseIfExists(path)) return false;
  TSectionTemp merged(path, kMergeBufSize, TSectionTemp::InPlace{});
  bool ok =
      merged.Ok() && JoinSections(index, Settings.UuePath, merged.Stream(), {}, kMergeBufSize);
  // Finish stands on the left so that it runs even after a failed join; the other way round &&
  // would skip it.
  ok = merged.Finish() && ok;
  if (!ok) return false;  // the merged file goes with merged
  merged.Commit(path);
  WriteColored("Ok.\r\n", kColorBanner);
  return true;
}
