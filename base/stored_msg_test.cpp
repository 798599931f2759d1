#include "base/stored_msg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_env.h"
#include "tests/testkit/testkit.h"

namespace {

class StoredMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.SetClock({1998, 12, 3, 7, 5, 9});
    previous_ = platform::SetEnv(&env_);
    ResetMsgIdSerial();
  }
  void TearDown() override {
    platform::SetEnv(previous_);
    ResetMsgIdSerial();
  }

  testkit::TempDir dir_;
  platform::FaultEnv env_{platform::HostEnv()};
  platform::Env* previous_ = nullptr;
};

TEST_F(StoredMsgTest, MonthNamesAndDateText) {
  EXPECT_EQ(MonthName(1), "Jan");
  EXPECT_EQ(MonthName(12), "Dec");
  EXPECT_EQ(MonthName(0), "???");
  EXPECT_EQ(MonthName(13), "???");

  std::string date = MsgDateNow();
  EXPECT_EQ(date, "03 Dec 98  07:05:09");
  EXPECT_EQ(date.size(), 19u);  // fits the 20-byte field with its zero
  env_.SetClock({2007, 1, 31, 23, 59, 58});
  EXPECT_EQ(MsgDateNow(), "31 Jan 07  23:59:58");
}

TEST_F(StoredMsgTest, NextMessageNumberAfterTheLargest) {
  EXPECT_EQ(NextMsgName(dir_.path()), dir_ / "2.msg");  // 1.msg is the tosser's

  for (const char* name : {"1.MSG", "7.msg", "12.MSG", "40.txt"}) testkit::WriteFile(dir_ / name, "x");
  std::filesystem::create_directory(dir_ / "99.msg");  // not a message
  EXPECT_EQ(NextMsgName(dir_.path()), dir_ / "13.msg");
  // Without a trailing separator one is added in the directory's own style.
  std::string bare = dir_.path().substr(0, dir_.path().size() - 1);
  EXPECT_EQ(NextMsgName(bare), bare + "/13.msg");
}

TEST_F(StoredMsgTest, SerialsRiseWithinOneSecond) {
  EXPECT_EQ(MsgIdSerial(), " 36663825");
  EXPECT_EQ(MsgIdSerial(), " 36663826");
  EXPECT_EQ(MsgIdSerial(), " 36663827");
  env_.SetClock({1998, 12, 3, 7, 5, 19});  // the clock overtakes the serials again
  EXPECT_EQ(MsgIdSerial(), " 3666382F");
}

TEST_F(StoredMsgTest, HeaderTextsKeepTheirZeroAndWordsAreLittleEndian) {
  TMsgHeader h;
  SetMsgText(h.toUserName, std::string(40, 'n'));
  SetMsgText(h.subject, "Hi");
  h.destNet = 0x1234;
  std::string bytes = h.Bytes();
  ASSERT_EQ(bytes.size(), kMsgHeaderSize);
  EXPECT_EQ(bytes.substr(36, 36), std::string(35, 'n') + '\0');
  EXPECT_EQ(bytes.substr(72, 3), std::string("Hi\0", 3));
  EXPECT_EQ(bytes.substr(174, 2), "\x34\x12");
  EXPECT_EQ(bytes.find_first_not_of('\0', 75), 174u);
}

}  // namespace
