// The log file shared by the scanner, the decoder and the repair tool.
#pragma once

#include <memory>
#include <string>

#include "common/text_stream.h"

class TLogFile {
 public:
  TLogFile(const std::string& fileName, const std::string& title);
  virtual ~TLogFile();  // writes the end line
  void WriteLine(const std::string& text, int kind);

 private:
  std::unique_ptr<TTextStream> stream_;
};

// The program's one log; empty until opened.
extern TLogFile* Log;
// Writes to Log when one is open.
void LogLine(const std::string& text, int kind);
void OpenLog(const std::string& modeTitle);
void CloseLog();  // disposes Log (end line) when open
