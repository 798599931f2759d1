// What one run of Fettle knows: the command and options of its command
// line, the file named behind IMPORT, and the run's counters. FettleMain
// makes one and hands it to the command it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/base_files.h"
#include "base/index_record.h"  // IsIndexFileName
#include "base/section_writer.h"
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

// The counters of a check, shown in the statistics block.
struct TRepairStats {
  int IndexGood = 0, IndexBad = 0, IndexErased = 0;
  int UueGood = 0, UueBad = 0, UueLost = 0;
  int DupeGood = 0, DupeBad = 0, DupeLost = 0;
};

struct TRepairRun {
  TRepairOptions options;
  TRepairStats stats;
  std::string importFile;  // the file named on the command line behind IMPORT
  TSectionWriter writer;   // what the command stores in the base goes through it
};

// What Fettle's listings of the base and bad folders ask the directory
// search for (see ListBaseFiles).
constexpr uint8_t kRepairListAttr = platform::kAttrArchive | platform::kAttrReadOnly;

// The index files of a base directory, as Fettle's commands walk them.
inline std::vector<platform::FindEntry> ListRepairIndexes(const std::string& dir) {
  return ListBaseFiles(dir, "*.J??", IsIndexFileName, kRepairListAttr);
}
