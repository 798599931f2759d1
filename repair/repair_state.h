// What one run of Fettle knows: the command and options of its command
// line, the run's counters, and the few file helpers its commands share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

enum TRepairCommand : int {
  kCmdNone = 0,
  kCmdCheck = 1,
  kCmdPurge = 2,
  kCmdImport = 3,
  kCmdReindex = 5,
  kCmdCheckBad = 6,
  kCmdDbUpdate = 7,
};

struct TRepairOptions {
  int Command = kCmdNone;
  bool CheckOnly = false;  // -Check: no changes
  uint8_t CopyMove = 0;    // DB_UPDATE: 1 -Copy, 2 -Move
};
extern TRepairOptions RepairOptions;

// The counters of a check, shown in the statistics block.
struct TRepairStats {
  int IndexGood = 0, IndexBad = 0, IndexErased = 0;
  int UueGood = 0, UueBad = 0, UueLost = 0;
  int DupeGood = 0, DupeBad = 0, DupeLost = 0;
};
extern TRepairStats RepairStats;

// The opening lines of every mode: CR LF, the word (colour 2), " mode."
// (colour 3), and logLine in the log.
void ShowModeBanner(const std::string& word, const std::string& logLine);

// i of count as a whole percentage, rounded.
int Percent(size_t i, size_t count);

// What Fettle's listings of the base and bad folders ask the directory
// search for (see ListBaseFiles).
constexpr uint8_t kRepairListAttr = platform::kAttrArchive | platform::kAttrReadOnly;

// Moves the file to BAD_PATH under the next free BAD_n.UUE name. A failure
// is logged ("Can't move " + name, kind 4) and answered false.
bool MoveToBadFolder(const std::string& path);
