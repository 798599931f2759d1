// Fatal signals (segmentation fault, bus error, illegal instruction,
// division). A crash can't run the exit handler safely, so its report is
// prepared in advance and the handler only writes it and ends the process.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct CrashReport {
  int exitCode = 0;
  std::string fileLine;      // appended to the error file
  std::string consoleColor;  // console bytes before the error text, with colour escapes
  std::string consolePlain;  // and without
  std::string consoleColorAfter;  // with colour, the escape back after it
  std::string errorText;     // to standard error, also when quiet
};

struct CrashSetup {
  CrashReport divide;  // SIGFPE
  CrashReport fault;   // SIGSEGV, SIGBUS, SIGILL
  std::string errorFileHostPath;
  // Read when the crash happens: non-zero writes the error file, keeps the
  // console (not the error text) quiet, drops the colour escapes.
  const uint8_t* writeFile = nullptr;
  const uint8_t* quiet = nullptr;
  const uint8_t* noColor = nullptr;
  bool colorAtStart = false;
};

// Installs the handlers (on a stack of their own, so a stack overflow is
// reported too); a later call replaces the setup.
void InstallCrashHandler(const CrashSetup& setup);
// Runs first in the handler: the console text the program held back comes
// out before the report (best effort, like all of a crash).
void SetCrashFlush(void (*flush)());

}  // namespace platform
