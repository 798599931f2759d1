// The log file shared by the scanner, the decoder and the repair tool.
#pragma once

#include <memory>
#include <string>

#include "common/text_stream.h"

class TLogFile {
 public:
  TLogFile(const std::string& fileName, const std::string& title);
  virtual ~TLogFile();  // writes the end line
  // The line gets its time stamp now; it waits while output is held.
  void WriteLine(const std::string& text, int kind);

 private:
  void WriteStamped(const std::string& line, bool flush);

  std::unique_ptr<TTextStream> stream_;
};

// Line kinds, named by the mark each writes (the programs give them their
// own meanings; kind 4 is for errors, "Fatal: " lines among them).
enum LogKind : int {
  kLogPlain = 0,     // ' ', the first line that names the mode
  kLogDash = 1,      // '-'
  kLogPlus = 2,      // '+'
  kLogDollar = 3,    // '$'
  kLogError = 4,     // '!', flushed at once
  kLogQuestion = 5,  // '?'
  kLogEquals = 6,    // '='
};

// LOGGING FULL: the lines the programs write only at the fullest level.
bool IsLogFull();

// The program's one log; empty until opened.
extern TLogFile* Log;
// The program's banner, the log's title (set by StartProgramLog): one run
// has one log, and Fatal and the exit handler write into it.
extern std::string ProgramBanner;
// Writes to Log when one is open.
void LogLine(const std::string& text, int kind);
void OpenLog(const std::string& modeTitle);
void CloseLog();  // lets out held output, disposes Log (end line) when open
