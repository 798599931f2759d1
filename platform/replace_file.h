// Writing a file beside the one it takes the place of: a fresh name of ours
// made exclusively, the new content written and put on disk, and only then
// renamed into place. A failure at any step leaves the old file and no
// temporary. The temporary's name is each writer's own, since other
// programs' sweeps and searches know them (VLDWnnn.$$$ and the hidden .~
// names), so the pattern is a parameter.
#pragma once

#include <functional>
#include <string>

#include "platform/env.h"

namespace platform {

// Tries name(0), name(1), ... up to tries names until open makes one
// exclusively (open gives its DOS error). A name that is taken
// (kDosFileExists, and kDosAccessDenied when takenOnDenied) sends it on to
// the next; any other error stops. name gives "" when its names are spent.
// kDosOk with *made set; otherwise the last error (kDosFileExists when no
// free name was found).
int CreateFreshName(const std::function<std::string(int)>& name, int tries,
                    const std::function<int(const std::string&)>& open, std::string* made,
                    bool takenOnDenied = false);

// Puts the finished and closed temp in place of target: a rename over it,
// or with replace off a rename that never replaces (an existing target
// stays and the call fails). The DOS error; a failed temp stays where it is
// for its owner to drop.
int PlaceFinished(const std::string& temp, const std::string& target, bool replace);

// A whole new file for target, written beside it.
struct TWriteBeside {
  std::function<std::string(int)> name;  // the temporary's names, as for CreateFreshName
  int tries = 1;
  bool takenOnDenied = false;
  bool replace = true;                   // as for PlaceFinished
  std::function<int(File&)> write;       // fills the temporary; its DOS error
  // Runs on the closed temporary before it is placed (its time and
  // attributes).
  std::function<void(const std::string&)> beforePlace;
  bool writableBeforeErase = false;  // beforePlace may make it read-only
};
// Creates the temporary, writes it, syncs and closes it and places it. The
// first DOS error; on a failure after the temporary was made it is erased.
int WriteBeside(const std::string& target, const TWriteBeside& how);

// Renames the finished file temp to the first free name nextName gives,
// never over an existing file: a name another program took since it was
// chosen sends it on to the next one, up to tries names. nextName gives ""
// when its names are spent. kDosOk with *placed set to the name taken;
// otherwise the DOS error (kDosFileExists when no free name was found) and
// temp is left where it was, for the caller to erase.
int PublishUnderFreeName(const std::string& temp, const std::function<std::string()>& nextName,
                         int tries, std::string* placed);

// Removes every entry in path's directory named like path, ignoring case,
// and path itself, so that a file of ours made there next is fresh: a
// leftover or a link is removed, never followed. False when one of them
// stays.
bool RemoveLeftover(const std::string& path);

}  // namespace platform
