// Erasures that go on beside the caller: the host's on a thread of its own,
// a fault-injecting Env's at once.
#include "platform/background_erase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_env.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

class BackgroundEraseTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = HostEnv()->CurrentDir(); }
  void TearDown() override { HostEnv()->ChangeDir(cwd_); }

  // Files a0..a<n-1> in sub, with their names relative to the directory.
  std::vector<std::string> MakeFiles(const std::string& sub, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      const std::string name = "A" + std::to_string(i) + ".UUE";
      testkit::WriteFile(dir_ / (sub + "/" + name), sub);
      names.push_back(name);
    }
    return names;
  }

  testkit::TempDir dir_;
  std::string cwd_;
};

// Names relative to the current directory are the files there when the
// erasure is started, whatever directory the caller goes to next; whole
// paths too. A missing name and a directory are passed by.
TEST_F(BackgroundEraseTest, HostErasesWhatThePathsNamedAtTheStart) {
  std::vector<std::string> names = MakeFiles("base", 40);
  MakeFiles("other", 40);
  testkit::WriteFile(dir_ / "base/WHOLE.UUE", "whole");
  testkit::WriteFile(dir_ / "other/WHOLE.UUE", "whole");
  std::filesystem::create_directory(dir_ / "base/DIR.UUE");
  names.push_back("GONE.UUE");
  names.push_back("dir.uue");
  names.push_back(dir_ / "base/whole.uue");
  ASSERT_EQ(HostEnv()->ChangeDir(dir_ / "base"), kDosOk);
  BackgroundErasure eraser;
  eraser.Start(HostEnv(), {"."}, names);
  ASSERT_EQ(HostEnv()->ChangeDir(dir_ / "other"), kDosOk);
  const BackgroundErasure::Results results = eraser.Wait();
  EXPECT_EQ(results.sync, kDosOk);
  EXPECT_EQ(results.erased, std::vector<int>(names.size(), kDosOk));
  EXPECT_EQ(testkit::ListDir(dir_ / "base"), std::vector<std::string>{"DIR.UUE"});
  EXPECT_EQ(testkit::ListDir(dir_ / "other").size(), 41u);

  const BackgroundErasure::Results none = eraser.Wait();  // nothing started since
  EXPECT_EQ(none.sync, kDosOk);
  EXPECT_TRUE(none.erased.empty());
}

// Another Env erases in the caller's thread, in order, before Start returns;
// after a failed sync nothing goes.
TEST_F(BackgroundEraseTest, OtherEnvsEraseAtOnceAndOnlyAfterTheSync) {
  std::vector<std::string> paths;
  for (const std::string& name : MakeFiles("base", 3)) paths.push_back(dir_ / ("base/" + name));
  FaultEnv env(HostEnv());
  BackgroundErasure eraser;
  env.FailNth(FaultOp::kSync, 1);
  eraser.Start(&env, {dir_ / "base/"}, paths);
  EXPECT_EQ(env.Count(FaultOp::kErase), 0);
  BackgroundErasure::Results results = eraser.Wait();
  EXPECT_EQ(results.sync, kDosWriteFault);
  EXPECT_TRUE(results.erased.empty());
  EXPECT_EQ(testkit::ListDir(dir_ / "base").size(), 3u);

  env.FailNth(FaultOp::kErase, 2);
  eraser.Start(&env, {dir_ / "base/"}, paths);
  EXPECT_EQ(env.Count(FaultOp::kErase), 3);
  results = eraser.Wait();
  EXPECT_EQ(results.sync, kDosOk);
  EXPECT_EQ(results.erased, (std::vector<int>{kDosOk, kDosAccessDenied, kDosOk}));
  EXPECT_EQ(testkit::ListDir(dir_ / "base"), std::vector<std::string>{"A1.UUE"});
}

}  // namespace
}  // namespace platform
