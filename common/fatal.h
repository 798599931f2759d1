// The fatal error: its message on stderr and in the log, then the end of
// the program through RunMain (common/program.h).
#pragma once

#include <string>

// Thrown by Fatal; caught by RunMain, which ends with its exit code (255).
struct FatalExit {
  int code = 255;
};

[[noreturn]] void Fatal(const std::string& message);
// Fatal with a second line after the message (on the console and in the
// log), such as the file that was tried.
[[noreturn]] void Fatal(const std::string& message, const std::string& detail);
