// The body of the program Fettle, the repair tool of the UUE base: one run
// performs the one command its first parameter names.
#pragma once

#include <string>
#include <vector>

#include "repair/repair_run.h"

// The whole run; args are the command-line arguments without the program name.
void FettleMain(const std::vector<std::string>& args);

// Sets options and the common options from args and writes the
// banner; ends with exit code 255 after the usage text (asked for, or no
// known command) and through Fatal for an unknown switch.
void ParseCommandLine(const std::vector<std::string>& args, TRepairOptions& options);

// The usage text.
void ShowUsage();
