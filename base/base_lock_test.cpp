#include "base/base_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/settings.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// Tells another thread that something was written.
class SignalEnv : public testkit::CaptureEnv {
 public:
  void WriteStdout(const std::string& bytes) override {
    CaptureEnv::WriteStdout(bytes);
    said = true;
  }
  std::atomic<bool> said{false};
};

// The lock belongs to the open file: a second taker waits with one notice
// and gets it once the first lets go, as when a holding run is killed.
TEST(BaseLockTest, OneHolderAtATime) {
  testkit::ResetProgramState();
  Settings.NoColor = 1;
  testkit::TempDir dir;
  SignalEnv env;
  platform::Env* previous = platform::SetEnv(&env);
  const std::string base = dir.path();

  std::unique_ptr<platform::File> first = LockBase(base);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(testkit::Exists(base + kBaseLockName));
  EXPECT_TRUE(TemporaryHeld(base + kBaseLockName));
  EXPECT_FALSE(env.said);

  std::atomic<bool> got{false};
  std::unique_ptr<platform::File> second;
  std::thread waiter([&] {
    second = LockBase(base);
    got = true;
  });
  // Not a timing: the waiter says it waits before it blocks.
  while (!env.said) std::this_thread::yield();
  EXPECT_FALSE(got);
  first.reset();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(env.out, "Waiting for another run on this base...\r\n");
  second.reset();
  EXPECT_FALSE(TemporaryHeld(base + kBaseLockName));

  EXPECT_EQ(LockBase(dir.path() + "missing/"), nullptr);
  platform::SetEnv(previous);
  testkit::ResetProgramState();
}

}  // namespace
