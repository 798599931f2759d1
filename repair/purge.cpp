/*
 * Walks the index files of the UUE base and erases old incomplete ones together with their section
 * files. PurgeMode lists and counts, while PurgeIndexFile decides about one index and does the
 * erasing. It tests the age first, so an index that is too young is never opened, and only a
 * loaded index can tell whether its file is complete.
 */
#include "repair/purge.h"

#include <memory>

#include "base/base_files.h"
#include "base/index_record.h"
#include "base/section_writer.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "repair/repair_output.h"
#include "repair/repair_run.h"

namespace {

constexpr size_t kIndexLoadBuf = 1024;

// Whole days only, the time of day is dropped: from 23:59 to 00:01 the next morning counts as one
// day.
int32_t DayNumber(const platform::DateTime& dt) { return DateToJulian(dt.year, dt.month, dt.day); }

}  // namespace

bool PurgeIndexFile(const std::string& path) {
  platform::Env* env = platform::GetEnv();
  uint32_t fileTime = 0;
  if (env->GetFileTime(path, &fileTime) != platform::kDosOk) return false;
  const int32_t age = DayNumber(env->Now()) - DayNumber(platform::UnpackDosTime(fileTime));
  // With Days2Keep at 7, an age of 6 stays and an age of 7 goes on. An index dated in the future
  // has a negative age.
  if (age < Settings.Days2Keep) return false;

  SetColor(kColorNotice);
  platform::BufStream in(path, platform::OpenMode::kRead, kIndexLoadBuf);
  if (!in.Ok()) return false;
  std::unique_ptr<TIndexRecord> index = TIndexRecord::Load(in);
  // Closed here so that this stream no longer holds the file when Erase is called on it below.
  in.Close();
  if (!index) {
    LogLine("Bad index detected (" + FileNamePart(path) + ")! Base repair highly recommended.",
            kLogError);
    return false;
  }
  if (index->IsComplete()) return false;

  WriteMsg("Purging " + index->FileName + "...\r\n");
  LogLine("Purged " + index->FileName + " (" + path + "), " + std::to_string(age), kLogPlus);
  // The index goes last: while a section file is left, the index still
  // names it and a later run tries again.
  const bool purged = EraseSectionFiles(*index) && env->Erase(path) == platform::kDosOk;
  if (!purged) LogLine("Error.", kLogPlain);
  SetColor(kColorNormal);
  return purged;
}

void PurgeMode(TRepairRun&) {
  ShowModeBanner("PURGE", "* PURGE mode *");
  WriteColored("\xFE Purging UUE base...\r\n", kColorInfo);
  SetColor(kColorBanner);
  int count = 0, purged = 0;
  for (const platform::FindEntry& e : ListRepairIndexes(Settings.UuePath)) {
    if (PurgeIndexFile(Settings.UuePath + e.realName)) ++purged;
    // Counts kept and unreadable indexes as well as purged ones.
    ++count;
  }
  const std::string result =
      "Checked: " + std::to_string(count) + ", purged: " + std::to_string(purged) + " indexes, Ok.";
  WriteColored("\xFE " + result + "\r\n", kColorBanner);
  LogLine(result, kLogEquals);
}
