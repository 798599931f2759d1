/*
 * Prints and logs a mode's opening, and works out rounded percentages.
 */
#include "repair/repair_output.h"

#include "common/console.h"
#include "common/log.h"

void ShowModeBanner(const std::string& word, const std::string& logLine) {
  WriteMsg("\r\n");
  WriteColored(word, kColorStatistics);
  WriteColored(" mode.\r\n\n", kColorNormal);
  LogLine(logLine, kLogPlus);
}

int Percent(size_t i, size_t count) {
  if (count == 0) return 100;
  // Adding half the divisor rounds: 2 of 3 gives 403 / 6 = 67.
  return static_cast<int>((2 * i * 100 + count) / (2 * count));
}
