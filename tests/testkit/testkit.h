// Helpers shared by unit and end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testkit {

// A fresh directory under /tmp, removed (recursively) on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }  // with trailing '/'
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& hostPath);
void WriteFile(const std::string& hostPath, const std::string& data);
bool Exists(const std::string& hostPath);
// Names in a host directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& hostPath);

struct ProcResult {
  int exitCode = -1;
  std::string out;  // stdout and stderr
};
// Runs a program with arguments (no shell) and extra environment entries
// ("NAME=value"), in directory cwd when not empty. A program named without
// a '/' is looked up along PATH.
ProcResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::string& cwd = "");
// RunProcess with standard output and standard error kept apart.
struct SplitProcResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
SplitProcResult RunProcessSplit(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {},
                                const std::string& cwd = "");
// Starts a program as RunProcess does, its output discarded; the pid (-1
// when it can't be started). WaitProcess waits for it (killing it first
// with SIGKILL when kill is set) and gives its exit code, 128 + the signal
// for a killed one.
int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}, const std::string& cwd = "");
int WaitProcess(int pid, bool kill = false);
// Lets time pass (to kill a process at some moment of its run).
void SleepMicroseconds(long us);
// Path of a built program (VELDRIM_BIN).
std::string BinPath(const std::string& program);
// True when a host program is on PATH.
bool HaveTool(const std::string& name);

// Test peers (the host programs tests talk to) are required under CI
// (CI=true) and when VELDRIM_REQUIRE_PEERS is set (make test sets it): a
// missing one then fails the test instead of skipping it.
bool PeersRequired();
// The peers among names not on PATH, blank-separated; empty when all are.
std::string MissingPeers(const std::vector<std::string>& names);
// For a check a test adds only when the peer is there: whether it is,
// and when peers are required a missing one fails the running test.
bool HavePeer(const std::string& name);

}  // namespace testkit

// In a test body or SetUp: skips the test unless every named peer is on
// PATH, or fails it when peers are required.
#define REQUIRE_PEERS(...)                                                        \
  switch (0)                                                                      \
  case 0:                                                                         \
  default:                                                                        \
    if (const std::string missingPeers_ =                                         \
            ::testkit::MissingPeers(std::vector<std::string>{__VA_ARGS__});        \
        missingPeers_.empty()) {                                                  \
    } else if (::testkit::PeersRequired())                                        \
      GTEST_FAIL() << "test peer missing: " << missingPeers_                      \
                   << " (tests/setup-peers.sh installs it)";                      \
    else                                                                          \
      GTEST_SKIP() << "test peer missing: " << missingPeers_                      \
                   << " (tests/setup-peers.sh installs it)"

namespace testkit {

// The argument recorder (tests/tools/record_args) built beside the test
// binaries, and the runs it appended to its RECORD_ARGS_FILE: per run the
// program name it was started under, then each argument byte for byte.
// No runs when the file does not exist.
std::string RecorderPath();
std::vector<std::vector<std::string>> RecordedRuns(const std::string& hostPath);
// How often what occurs in text (overlapping occurrences count).
int CountOf(const std::string& text, const std::string& what);

// A row of a table of cases for a routine that takes a text: what goes in
// and what it should give.
template <class Want = const char*>
struct TextCase {
  const char* in;
  Want want;
};

}  // namespace testkit
