// A fixture for code that needs no program state: a fresh directory, and
// an Env of its own in force during each test (by default one that keeps
// the console text), the one before it put back after.
#pragma once

#include <gtest/gtest.h>

#include "platform/env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"

namespace testkit {

template <class EnvT = CaptureEnv>
class EnvFixture : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::SetEnv(&env_); }
  void TearDown() override { platform::SetEnv(previous_); }
  TempDir dir_;
  EnvT env_;

 private:
  platform::Env* previous_ = nullptr;
};

}  // namespace testkit
