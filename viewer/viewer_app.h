// What Glimmer's application object owns for its run and hands down to
// loading, the list and the commands: the records of the load, the paths in
// the program directory, the copy of the outside screen and the selection's
// totals. Low: it takes none of the list, the commands or the application,
// so every file of the viewer may take it without reaching up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/index_record.h"
#include "platform/env.h"
#include "viewer/dialogs.h"
#include "viewer/screen_services.h"

// Every record of one load, index records and decoded records, in the order
// they were loaded; the list owns them, the views only point to them.
using TRecordList = std::vector<std::unique_ptr<TIndexRecord>>;

// The number and total size of the selected items of the list shown.
struct TSelection {
  int32_t count = 0;
  int32_t bytes = 0;
};

// The change of the base that holds the base lock (TBaseChange): the
// stored forms of the records as they were read, the depth of changes
// inside it, the boxes held back until it lets go, and the lock.
struct TChangeSession {
  std::unordered_map<const TIndexRecord*, uint32_t> rememberedForms;
  int depth = 0;
  std::vector<std::string> deferredWarnings;
  std::unique_ptr<platform::File> heldLock;
  bool allowed = false;  // the outermost change got the lock (or needs none)
};

// What the list's dialogs keep from one use to the next while the viewer
// runs: the masks and text typed, the area chosen last.
struct TDialogMemory {
  TDialogMemory() {
    selectFiles.FileMasks.Set("*.*");
    selectFiles.AreaMasks.Set("*");
    searchFiles.FileMasks.Set("*.*");
    searchFiles.AreaMasks.Set("*");
  }
  TSelectFilesRecord selectFiles;
  TSearchFilesRecord searchFiles;
  uint16_t areaFocus = 0;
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
  // There was no setup file at start-up: the sysop is asked to save one.
  bool setupMissing = false;
  // The decoder name as configured, for the warning when it isn't found.
  std::string configuredDecoder;
  TTextScreenCopy dosScreen;
  TSelection selection;
  // Sub-list windows open over the main list.
  int subListDepth = 0;
  TChangeSession change;
  TDialogMemory dialogs;
  // The upper-case text of the search whose result list is open, which the
  // file viewer highlights; empty otherwise.
  std::string searchHighlight;
  // The test hook of the built program: VELDRIM_TEST_RUNERROR=N raises
  // run-time error N at the first idle moment of the full screen.
  int testRunError = 0;
};
