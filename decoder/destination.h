// Where a decoded file goes: the result rules, the directories autocreated
// per echo area, and the -D override, with the per-file choices a rule
// carries.
#pragma once

#include <string>

#include "decoder/decoder_run.h"

// Fills choices for a file posted in area under fileName, the command-line
// options over every rule, and returns its destination directory
// (choices.Dest).
std::string ChooseDestination(const TDecoderOptions& options, const std::string& area,
                              const std::string& fileName, TFileChoices& choices);

// The directory of an echo area under AUTOCREATERESULT, an 8.3 name built
// from the parts of its tag, created when missing. Empty when the tag has
// no part to build a name from (netmail); the file then stays in
// RESULT_PATH.
std::string AutoCreateAreaDir(const std::string& area);

// The 8.3 directory name of an area tag ("FIDO.SOFT.UTIL" gives
// "FIDSOFUT.I"), its unsafe characters made '_'; empty when there is none.
std::string AreaDirName(const std::string& area);
