#include "platform/crash.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

// A fatal-signal handler reaches only static data.
CrashSetup Setup;
void (*FlushFirst)() = nullptr;

void WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

bool Flag(const uint8_t* flag) { return flag && *flag; }

extern "C" void OnFatalSignal(int sig) {
  const CrashReport& report = sig == SIGFPE ? Setup.divide : Setup.fault;
  if (FlushFirst && !Flag(Setup.quiet)) {
    void (*flush)() = FlushFirst;
    FlushFirst = nullptr;  // a crash inside it reports without it
    flush();
  }
  if (Flag(Setup.writeFile) && !Setup.errorFileHostPath.empty()) {
    int fd = ::open(Setup.errorFileHostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                    0644);
    if (fd >= 0) {
      WriteAll(fd, report.fileLine);
      ::close(fd);
    }
  }
  bool quiet = Flag(Setup.quiet);
  bool color = Setup.colorAtStart && !Flag(Setup.noColor);
  if (!quiet) WriteAll(1, color ? report.consoleColor : report.consolePlain);
  WriteAll(2, report.errorText);
  if (!quiet && color) WriteAll(1, report.consoleColorAfter);
  ::_exit(report.exitCode);
}

}  // namespace

void SetCrashFlush(void (*flush)()) { FlushFirst = flush; }

void InstallCrashHandler(const CrashSetup& setup) {
  Setup = setup;
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace platform
