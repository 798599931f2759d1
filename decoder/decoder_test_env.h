// Test fixture for the decoder's followers: a fresh directory with a
// TEMP_PATH, the console captured, a fixed clock and an open log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log.h"
#include "common/settings.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

class DecoderTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    std::filesystem::create_directories(dir_ / "temp");
    Settings.TempPath = dir_ / "temp/";
    platform::DateTime now;
    now.year = 1998, now.month = 3, now.day = 5, now.hour = 13, now.minute = 4, now.second = 5;
    env_.SetClock(now);
    previous_ = platform::SetEnv(&env_);
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
  }
  void TearDown() override {
    CloseLog();
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }
  // The log so far (the log is closed).
  std::string LogText() { return testkit::ClosedLogText(dir_ / "VELDRIM.LOG"); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Read(const std::string& name) const { return testkit::ReadFile(dir_ / name); }
  void Write(const std::string& name, const std::string& data) const {
    testkit::WriteFile(dir_ / name, data);
  }
  // The console output since the last call.
  // The console's text, then what went to standard error (the fatal errors).
  std::string TakeOut() { return std::exchange(env_.out, "") + std::exchange(env_.err, ""); }

  testkit::TempDir dir_;
  testkit::CaptureEnv env_;
  platform::Env* previous_ = nullptr;
};
