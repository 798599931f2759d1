/*
 * Holds the run's options and counters as globals, next to the helpers for banners, percentages
 * and bad files.
 */
#include "repair/repair_state.h"

#include "base/section_names.h"
#include "common/console.h"
#include "common/log.h"
#include "common/strings.h"
#include "platform/path.h"

TRepairOptions RepairOptions;
TRepairStats RepairStats;

void ShowModeBanner(const std::string& word, const std::string& logLine) {
  WriteMsg("\r\n");
  WriteColored(word, kColorStatistics);
  WriteColored(" mode.\r\n\n", kColorNormal);
  LogLine(logLine, kLogPlus);
}

int Percent(size_t i, size_t count) {
  // An empty total counts as done and avoids a division by zero.
  if (count == 0) return 100;
  return static_cast<int>((2 * i * 100 + count) / (2 * count));
}

bool MoveToBadFolder(const std::string& path) {
  const std::string target = BadSectionName("");
  // An empty target is caught before MoveFile runs; both failures share one log line.
  if (target.empty() || platform::MoveFile(path, target) != platform::kDosOk) {
    LogLine("Can't move " + FileNamePart(path), kLogError);
    return false;
  }
  return true;
}
