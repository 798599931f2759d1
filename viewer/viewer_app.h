// What Glimmer's application object owns for its run and hands down to
// loading, the list and the commands: the records of the load, the paths in
// the program directory, the copy of the outside screen and the selection's
// totals. Low: nothing of the windows, so every file of the viewer may take
// it without reaching up to the application.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "viewer/screen_services.h"

// Every record of one load, index records and decoded records, in the order
// they were loaded; the list owns them, the views only point to them.
using TRecordList = std::vector<std::unique_ptr<TIndexRecord>>;

// The number and total size of the selected items of the list shown.
struct TSelection {
  int32_t count = 0;
  int32_t bytes = 0;
};

struct TViewerState {
  TRecordList records;
  // The caches uu_base.ndx and decoded.ndx (full paths, program directory).
  std::string baseCachePath;
  std::string decodedCachePath;
  // Drop decoded records whose decoded file is gone ("Check lost decoded links").
  bool checkLostLinks = false;
  std::string akaMatchPath;
  std::string setupPath;
  std::string configPath;
  // The decoder name as configured, for the warning when it isn't found.
  std::string configuredDecoder;
  TTextScreenCopy dosScreen;
  TSelection selection;
  // Sub-list windows open over the main list.
  int subListDepth = 0;
};
