// Console output with colours and the erase-if-present helper.
#pragma once

#include <cstdint>
#include <string>

// PC text colours used by the programs.
enum : int {
  kColorStatistics = 2,   // the statistics blocks at the end of a run
  kColorNormal = 3,
  kColorAlternative = 4,  // the note that the alternative decoder runs
  kColorChild = 7,        // while a child program runs
  kColorDefault = 7,      // the console's own grey, set back after a block
  kColorBanner = 10,      // banners and success
  kColorInfo = 11,
  kColorError = 12,
  kColorWarning = 13,
  kColorNotice = 14,
};

void SetColor(int color);
void WriteColored(const std::string& text, int color);
void WriteMsg(const std::string& text);
// A fatal error's text: to standard error, also under Quiet, for it is an
// unattended run's only trace. Unless Quiet the console turns to the error
// colour around it, so a terminal that shows both streams shows it red.
void WriteError(const std::string& text);
void RestoreNormalAttr();  // back to the attribute in force at start
// Makes the current attribute the normal one (RunMain does this at start).
void RememberNormalAttr();

// The attribute in force when the program started.
int& NormalAttr();

// When the name is found (as written, never as a wildcard), erases the
// file; true unless erasing failed.
bool EraseIfExists(const std::string& fileName);
