#include "common/program.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/text_stream.h"
#include "platform/console.h"
#include "platform/crash.h"
#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/format.h"

namespace {

std::string DefaultRuntimeErrorText(int errorNumber, uint32_t address) {
  return platform::Format("VELDRIM ERROR: Runtime error %d at %08x",
                          {errorNumber, static_cast<unsigned long long>(address)});
}

// Global: the exit handler and the prepared crash reports read them, and a
// program sets them once before its run.
RuntimeErrorTextFn RuntimeErrorText = DefaultRuntimeErrorText;
RuntimeErrorPrologueFn RuntimeErrorPrologue = nullptr;

std::string ErrorLogPath() {
  return EnsureBackslash(platform::GetEnv()->ProgramDir()) + "uu_error.log";
}

// --- Fatal signals -------------------------------------------------------
// The crash report is prepared in advance (platform/crash.h): the file line
// and the console bytes, with and without colour, for each signal's number.

// Collects what the console routines would send to standard output, as if
// it were a terminal or not, and to standard error; `split` is where in the
// output the error text came.
class CaptureEnv : public platform::EnvWrapper {
 public:
  CaptureEnv(platform::Env* target, bool terminal) : EnvWrapper(target), terminal_(terminal) {}
  void WriteStdout(const std::string& bytes) override { out += bytes; }
  bool StdoutIsTerminal() override { return terminal_; }
  void WriteStderr(const std::string& bytes) override {
    if (err.empty()) split = out.size();
    err += bytes;
  }
  std::string out, err;
  size_t split = 0;

 private:
  bool terminal_;
};

// The report as ErrorExitProc makes it: the console bytes before and after
// the error text, and the error text.
struct ReportBytes {
  std::string before, after, error;
};

ReportBytes ConsoleReportBytes(const std::string& line, bool color) {
  CaptureEnv capture(platform::GetEnv(), color);
  platform::Env* previous = platform::SetEnv(&capture);
  int attr = platform::ConsoleGetAttr();
  // Leave colour 12 first, so the report's own change is not skipped.
  platform::ConsoleSetAttr((attr & 0xF0) | kColorDefault);
  capture.out.clear();
  if (RuntimeErrorPrologue) RuntimeErrorPrologue();
  platform::ConsoleSetAttr((attr & 0xF0) | kColorError);
  platform::ConsoleWriteError("\r\n\xFE " + line + "\r\n\r\n");
  platform::ConsoleSetAttr(NormalAttr());
  ReportBytes bytes{capture.out.substr(0, capture.split), capture.out.substr(capture.split),
                    capture.err};
  platform::ConsoleSetAttr(attr);
  platform::SetEnv(previous);
  return bytes;
}

platform::CrashReport PrepareReport(int number) {
  platform::CrashReport report;
  report.exitCode = number;
  std::string line = RuntimeErrorText(number, 0);
  report.fileLine = line + "\r\n";
  ReportBytes color = ConsoleReportBytes(line, true);
  ReportBytes plain = ConsoleReportBytes(line, false);
  report.consoleColor = color.before;
  report.consoleColorAfter = color.after;
  report.consolePlain = plain.before;
  report.errorText = plain.error;
  return report;
}

// Global: a new error text prepares the crash reports again with the
// colour choice the process started with.
bool ColorAtStart = false;

void InstallCrashReports(bool colorAtStart) {
  ColorAtStart = colorAtStart;
  platform::CrashSetup setup;
  setup.divide = PrepareReport(kRteDivByZero);
  setup.fault = PrepareReport(kRteGeneralProtection);
  setup.errorFileHostPath = platform::GetEnv()->HostPath(ErrorLogPath());
  setup.writeFile = &Settings.Debug;
  setup.quiet = &Settings.Quiet;
  setup.noColor = &Settings.NoColor;
  setup.colorAtStart = colorAtStart;
  platform::InstallCrashHandler(setup);
}

int ReportRuntimeError(int number, uint32_t address = 0) {
  CloseLog();
  try {
    ErrorExitProc(number, address);
  } catch (...) {
    // The report is best effort; the exit code still tells.
  }
  return number;
}

}  // namespace

void CheckMemory() {
  if (platform::GetEnv()->FreeMemory() < 256000) {
    WriteColored("Insufficient free memory space - reducing buffers...\r\n", kColorWarning);
    Settings.SectionBufSize /= 4;
    Settings.PktOutBufSize /= 4;
    Settings.PktInBufSize /= 4;
  }
  if (platform::GetEnv()->FreeMemory() < 153600) Fatal("Out of memory!\r\n");
}

void SetRuntimeErrorText(RuntimeErrorTextFn text, RuntimeErrorPrologueFn prologue) {
  RuntimeErrorText = text ? text : DefaultRuntimeErrorText;
  RuntimeErrorPrologue = prologue;
  InstallCrashReports(ColorAtStart);
}

void ErrorExitProc(int errorNumber, uint32_t address) {
  std::string line = RuntimeErrorText(errorNumber, address);
  if (Settings.Debug) {
    // A log that can't be written is skipped: the report must not fail.
    TTextStream file(ErrorLogPath(), platform::OpenMode::kAppend, 256);
    if (file.Ok()) file.WriteLine(line);
    file.Close();
  }
  if (!Settings.Quiet && RuntimeErrorPrologue) RuntimeErrorPrologue();
  WriteError("\r\n\xFE " + line + "\r\n\r\n");
}

int RunMain(int argc, char** argv, const std::function<void()>& body) {
  std::string argv0 = argc > 0 && argv[0] ? argv[0] : "";
  platform::SetProgramPath(argv0);
  platform::InstallTestHooksFromEnvironment(argv0);
  RememberNormalAttr();
  InstallCrashReports(platform::ConsoleColorEnabled());
  int code = 0;
  try {
    CheckMemory();
    body();
  } catch (const FatalExit& e) {
    code = e.code;
  } catch (const RuntimeError& e) {
    code = ReportRuntimeError(e.number, e.address);
  } catch (const std::bad_alloc&) {
    code = ReportRuntimeError(kRteHeapOverflow);
  } catch (const std::length_error&) {
    code = ReportRuntimeError(kRteHeapOverflow);
  } catch (const std::out_of_range&) {
    code = ReportRuntimeError(kRteRangeCheck);
  } catch (const std::overflow_error&) {
    code = ReportRuntimeError(kRteArithmeticOverflow);
  } catch (...) {
    code = ReportRuntimeError(kRteUnhandledException);
  }
  CloseLog();
  return code;
}

int RunUtilityMain(int argc, char** argv, const std::function<int()>& body) {
  Settings.NoColor = 1;
  Settings.Debug = 0;
  int code = 0;
  int rc = RunMain(argc, argv, [&] { code = body(); });
  return rc != 0 ? rc : code;
}

void ReadProgramConfig() {
  CreateConfigLists();
  SetColor(kColorNormal);
  ReadConfig(platform::GetEnv()->ProgramDir() + "VELDRIM.CFG");
}

void ApplyColorChoice() {
  platform::ConsoleEnableColor(!Settings.NoColor && platform::GetEnv()->StdoutIsTerminal());
}

void ShowProgramBanner(const std::string& line) {
  ApplyColorChoice();
  WriteColored(line + "\r\n", kColorBanner);
}

void StartProgramLog(const std::string& banner, const std::string& modeTitle) {
  ProgramBanner = banner;
  if (!modeTitle.empty()) {
    OpenLog(modeTitle);
    return;
  }
  CloseLog();
  Log = new TLogFile(Settings.LogFile, ProgramBanner);
}

bool ApplyOptionWord(const std::string& upperArg, std::span<const TOptionWord> words) {
  for (const TOptionWord& w : words) {
    if (upperArg.compare(1, std::char_traits<char>::length(w.word), w.word) != 0) continue;
    if (w.set) w.set();
    return true;
  }
  return false;
}
