#include "decoder/esc_poll.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"

namespace {

// The host keyboard is only polled: without a key waiting (or without a
// terminal, as under ctest) the answer comes at once.
TEST(EscPollTest, CheckUserAbortNeverWaits) {
  platform::FaultEnv env(platform::HostEnv());
  platform::Env* previous = platform::SetEnv(&env);
  EXPECT_FALSE(CheckUserAbort());
  platform::SetEnv(previous);
}

}  // namespace
