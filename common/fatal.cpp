/*
 * Reports the error on the console, then in the log if one is open, and leaves by exception.
 */
#include "common/fatal.h"

#include "common/console.h"
#include "common/log.h"

void Fatal(const std::string& message) { Fatal(message, ""); }

void Fatal(const std::string& message, const std::string& detail) {
  std::string detailLine = detail.empty() ? "" : detail + "\r\n";
  WriteError("\r\n! Error: " + message + "\r\n" + detailLine + "\r\n");
  if (Log) {
    Log->WriteLine("Fatal: " + message, kLogError);
    if (!detail.empty()) Log->WriteLine(detail, kLogError);
    // Puts the end line after the error before the stack unwinds.
    CloseLog();
  }
  throw FatalExit{255};
}
