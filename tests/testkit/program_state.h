// One reset of everything the programs keep between calls: settings and
// keyword lists, the log, the program banner, the device list, the queue
// directory, the current section and the section writer's run state, the
// MSGID serial, and what each program's tests registered. Every
// in-process fixture calls it before and after its test, so no test sees
// what an earlier one left behind. A global below the scanner gets its
// reset here; a program above it registers its own (AddStateReset), so the
// test kit links no program library but scan's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "tests/testkit/capture_env.h"

namespace testkit {

void ResetProgramState();
// Adds reset to what ResetProgramState runs, after its own resets and in
// the order added; the same routine added again runs once. A program's
// tests add theirs during static initialisation (StateReset below).
void AddStateReset(void (*reset)());
// Adds reset when constructed: a namespace-scope `inline const
// testkit::StateReset` in a program's test header registers it for every
// test binary that includes the header.
struct StateReset {
  explicit StateReset(void (*reset)()) { AddStateReset(reset); }
};

// Closes the program's log (so everything is on disk) and returns the log
// file's bytes: what a fixture's test checks after a run.
std::string ClosedLogText(const std::string& logPath);

// A fixture for code that runs as part of a program: the state reset before
// and after each test, and a console-capturing Env in force meanwhile.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    platform::SetEnv(&env_);
  }
  void TearDown() override {
    platform::SetEnv(nullptr);
    ResetProgramState();
  }
  CaptureEnv env_;
};

}  // namespace testkit
