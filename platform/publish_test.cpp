/*
 * Checks that a finished temporary lands under the first free name, that files already there keep
 * their content, and that a failure leaves the temporary in place. The fixture installs a
 * fault-injecting environment over the host's and restores the previous one afterwards. Names
 * counts its calls in asked_, which tells how far the search went.
 */
#include "platform/publish.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fault_env.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetEnv(&env_);
    testkit::WriteFile(temp_, "whole");
  }
  void TearDown() override { SetEnv(previous_); }

  // A name supply that hands out names in turn, then "".
  std::function<std::string()> Names(std::vector<std::string> names) {
    return [this, names]() mutable {
      ++asked_;
      if (names.empty()) return std::string();
      std::string n = dir_ / names.front();
      names.erase(names.begin());
      return n;
    };
  }

  // Must be declared before temp_, whose initializer uses it.
  testkit::TempDir dir_;
  std::string temp_ = dir_ / "VLDR000.$$$";
  FaultEnv env_{HostEnv()};
  Env* previous_ = nullptr;
  int asked_ = 0;
  std::string placed_;
};

TEST_F(PublishTest, TakesTheFirstFreeNameAndNeverReplaces) {
  testkit::WriteFile(dir_ / "2.msg", "theirs");
  testkit::WriteFile(dir_ / "3.MSG", "theirs too");  // taken in another case
  EXPECT_EQ(PublishUnderFreeName(temp_, Names({"2.msg", "3.msg", "4.msg", "5.msg"}), 16, &placed_),
            kDosOk);
  EXPECT_EQ(placed_, dir_ / "4.msg");
  // 2.msg and 3.msg are taken and 4.msg is free, so 5.msg is not asked for.
  EXPECT_EQ(asked_, 3);
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"2.msg", "3.MSG", "4.msg"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "2.msg"), "theirs");
  EXPECT_EQ(testkit::ReadFile(dir_ / "3.MSG"), "theirs too");
  EXPECT_EQ(testkit::ReadFile(dir_ / "4.msg"), "whole");
}

TEST_F(PublishTest, WithoutAFreeNameOrWhenTheRenameFailsTheTemporaryStays) {
  testkit::WriteFile(dir_ / "2.msg", "theirs");
  struct Case {
    const char* title;
    std::vector<std::string> names;
    int tries;
    bool failRename;
    int rc, asked;
  } cases[] = {
      {"names spent", {"2.msg"}, 16, false, kDosFileExists, 2},
      {"tries spent", {"2.msg", "9.msg"}, 1, false, kDosFileExists, 1},
      {"the rename fails", {"5.msg", "6.msg"}, 16, true, kDosAccessDenied, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    asked_ = 0;
    env_.FailNth(FaultOp::kRename, c.failRename ? 1 : 0);
    EXPECT_EQ(PublishUnderFreeName(temp_, Names(c.names), c.tries, &placed_), c.rc);
    // Spent names cost two calls, one for 2.msg and one for the empty answer. A failed rename to
    // 5.msg, which isn't there, ends the search without asking for 6.msg.
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"2.msg", "VLDR000.$$$"}));
    EXPECT_EQ(testkit::ReadFile(dir_ / "2.msg"), "theirs");
  }
}

}  // namespace
}  // namespace platform
