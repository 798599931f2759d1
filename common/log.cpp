#include "common/log.h"

#include "common/console.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/format.h"

TLogFile* Log = nullptr;

// Global: the run's one log title, which Fatal's and the exit's log lines
// go under.
std::string ProgramBanner;

namespace {

constexpr size_t kLogBufSize = 1024;
const std::string kLineEnd = "\r\n";

char KindMark(int kind) {
  switch (kind) {
    case 1: return '-';
    case 2: return '+';
    case 3: return '$';
    case 4: return '!';
    case 5: return '?';
    case 6: return '=';
    default: return ' ';
  }
}

// "----------  DD/MM/YY, text": the two-digit width cuts the year to its
// last two digits.
std::string DateLine(const std::string& text) {
  platform::DateTime now = platform::GetEnv()->Now();
  return Cut(platform::Format("----------  %02d/%02d/%02d, %s",
                              {now.day, now.month, now.year, text}));
}

}  // namespace

TLogFile::TLogFile(const std::string& fileName, const std::string& title) {
  if (Settings.Logging == kLoggingNone) return;
  // Appending also creates a missing file; a file that can't be opened
  // leaves the stream in its error state and every write is dropped.
  stream_ = std::make_unique<TTextStream>(fileName, platform::OpenMode::kAppend, kLogBufSize);
  if (!stream_->Ok()) return;
  stream_->WriteText(kLineEnd);
  stream_->WriteLine(DateLine(title));
}

TLogFile::~TLogFile() {
  ReleaseHeld();  // held lines may be this log's
  if (!stream_) return;
  if (stream_->Ok()) stream_->WriteLine(DateLine("Done."));
  stream_->Close();
}

void TLogFile::WriteLine(const std::string& text, int kind) {
  if (Settings.Logging == kLoggingNone || !stream_ || !stream_->Ok()) return;
  platform::DateTime now = platform::GetEnv()->Now();
  std::string line = platform::Format(
      "%c %02d:%02d:%02d  ", {platform::FmtArg::Char(KindMark(kind)), now.hour, now.minute,
                              now.second});
  // The text is cut, not the line end: every entry stays on its own line.
  line = Cut(line + text, kMaxStr - kLineEnd.size()) + kLineEnd;
  const bool flush = kind == 4;
  if (!HoldLogWrite([this, line, flush] { WriteStamped(line, flush); })) WriteStamped(line, flush);
}

void TLogFile::WriteStamped(const std::string& line, bool flush) {
  if (!stream_ || !stream_->Ok()) return;
  stream_->WriteText(line);
  if (flush) stream_->Flush();
}

void LogLine(const std::string& text, int kind) {
  if (Log) Log->WriteLine(text, kind);
}

void OpenLog(const std::string& modeTitle) {
  if (DirPart(Settings.LogFile).empty())
    Settings.LogFile = EnsureBackslash(platform::GetEnv()->ProgramDir()) + Settings.LogFile;
  if (Settings.Logging == kLoggingNone) {
    WriteMsg("\xFE Log disabled.");
  } else {
    WriteMsg("Logging to: " + Settings.LogFile + kLineEnd);
  }
  CloseLog();
  Log = new TLogFile(Settings.LogFile, ProgramBanner);
  Log->WriteLine(modeTitle, kLogPlain);
}

void CloseLog() {
  ReleaseHeld();
  delete Log;
  Log = nullptr;
}

bool IsLogFull() { return Settings.Logging == kLoggingFull; }
