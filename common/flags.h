// The flag files (_SPACE_.VLD, _FAIL_.VLD) the programs create, test and
// offer to erase.
#pragma once

#include <string>

// The directory of the flag files: FLAGS_PATH, else the program directory.
std::string FlagDir();
// Creates the empty flag file FlagDir() + name (an existing one is truncated).
void CreateFlag(const std::string& name);
// True when name is found in the current directory or in FlagDir().
bool FlagExists(const std::string& name);
