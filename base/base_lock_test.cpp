#include "base/base_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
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

// Handed a listing read just before, the removal takes its candidates from
// it instead of a search and leaves exactly what the search would: ours
// (any case) go, a held one, another program's, a directory and names off
// the mask's shape stay; the listing loses just what went.
TEST(BaseLockTest, StaleTemporariesFromAListingAsFromASearch) {
  testkit::ResetProgramState();
  auto plant = [](const testkit::TempDir& dir) {
    testkit::WriteFile(dir / "VLDW000.$$$", "ours");
    testkit::WriteFile(dir / "vldw00a.$$$", "ours, lower case");
    testkit::WriteFile(dir / "VLDW001.$$$", "another program's");
    testkit::WriteFile(dir / "VLDW0G1.$$$", "ours, not hex");
    testkit::WriteFile(dir / "VLDW03.$$$", "ours, too short");
    testkit::WriteFile(dir / "VLDW004.$$$", "ours, held");
    std::filesystem::create_directory(dir / "VLDW002.$$$");
    testkit::WriteFile(dir / "OTHER.TXT", "ours");
  };
  auto ours = [](const std::string& head) { return head.compare(0, 4, "ours") == 0; };
  testkit::TempDir searched, listed;
  plant(searched);
  plant(listed);
  std::vector<std::unique_ptr<platform::File>> holders(2);
  for (int i = 0; i < 2; ++i) {
    const std::string held = (i ? listed : searched) / "VLDW004.$$$";
    ASSERT_EQ(platform::GetEnv()->Open(held, platform::OpenMode::kRead, &holders[i]), platform::kDosOk);
    ASSERT_EQ(holders[i]->Lock(), platform::kDosOk);
  }

  RemoveStaleTemporaries(searched.path(), "VLDW???.$$$", ours);
  std::vector<platform::DirName> listing;
  ASSERT_EQ(platform::ListDirNames(listed.path(), &listing), platform::kDosOk);
  RemoveStaleTemporaries(listed.path(), "VLDW???.$$$", ours, &listing);

  const std::vector<std::string> left = testkit::ListDir(listed.path());
  EXPECT_EQ(left, testkit::ListDir(searched.path()));
  EXPECT_EQ(left, (std::vector<std::string>{"OTHER.TXT", "VLDW001.$$$", "VLDW002.$$$",
                                            "VLDW004.$$$", "VLDW03.$$$", "VLDW0G1.$$$"}));
  std::vector<std::string> names;
  for (const platform::DirName& e : listing) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, left);
  testkit::ResetProgramState();
}

}  // namespace
