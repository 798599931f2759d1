// One reset of everything the programs keep between calls: settings and
// keyword lists, the log, the program banner, the device list, the current
// section and the section writer's run state, the scanner's run state. Every
// in-process fixture calls it before and after its test, so no test sees
// what an earlier one left behind. A program that adds a global adds its
// reset here.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "tests/testkit/capture_env.h"

namespace testkit {

void ResetProgramState();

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
