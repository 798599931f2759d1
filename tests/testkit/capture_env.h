// A FaultEnv that keeps what the programs write to the console, standard
// output and standard error apart, for tests of console text; it can also
// give the program a directory of its own.
#pragma once

#include <string>
#include <utility>

#include "platform/fault_env.h"

namespace testkit {

class CaptureEnv : public platform::FaultEnv {
 public:
  explicit CaptureEnv(bool terminal = false, std::string programDir = "")
      : FaultEnv(platform::HostEnv()), terminal_(terminal), programDir_(std::move(programDir)) {}
  void WriteStdout(const std::string& bytes) override { out += bytes; }
  bool StdoutIsTerminal() override { return terminal_; }
  void WriteStderr(const std::string& bytes) override { err += bytes; }
  std::string ProgramDir() override {
    return programDir_.empty() ? FaultEnv::ProgramDir() : programDir_;
  }
  std::string out;
  std::string err;  // what went to standard error

 private:
  bool terminal_;
  std::string programDir_;
};

}  // namespace testkit
