// Running the sysop's outside programs (archivers, repackers, process
// lists) the way the command interpreter's "/C prog >nul args" form did:
// directly, with an argument vector and standard output discarded.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

// Runs program (found along PATH as the platform finds programs) with args,
// in console colour 7, then sets colour 3 (both unless Quiet). The caller
// judges the exit code and the DOS error.
platform::RunResult RunViaComspec(const std::string& program,
                                  const std::vector<std::string>& args);
