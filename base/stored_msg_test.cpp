#include "base/stored_msg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_env.h"
#include "tests/testkit/env_fixture.h"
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

// A FaultEnv whose renames first find their target taken by a tosser that
// writes netmail between our search and our rename, as often as asked.
class TosserEnv : public platform::FaultEnv {
 public:
  TosserEnv() : FaultEnv(platform::HostEnv()) {}
  int Rename(const std::string& from, const std::string& to) override {
    if (takeRenames > 0) {
      --takeRenames;
      testkit::WriteFile(HostPath(to), "tosser's netmail");
    }
    return FaultEnv::Rename(from, to);
  }
  int takeRenames = 0;
};

class PublishMsgTest : public testkit::EnvFixture<TosserEnv> {
 protected:
  // Writes text into a fresh temporary of the directory and publishes it.
  bool WriteAndPublish(const std::string& text, std::string* path) {
    TSectionTemp temp(dir_.path(), 16, "VLDQ%03x.$$$");
    if (!temp.Ok()) return false;
    temp.Stream().WriteText(text);
    return PublishNextMsg(temp, dir_.path(), path);
  }
};

TEST_F(PublishMsgTest, TheNextFreeNumberChosenAtTheRenameAndNothingReplaced) {
  testkit::WriteFile(dir_ / "5.msg", "old");
  env_.takeRenames = 2;  // 6 and then 7 go to the tosser
  std::string path;
  ASSERT_TRUE(WriteAndPublish(std::string(100, 'r'), &path));
  EXPECT_EQ(path, dir_ / "8.msg");
  EXPECT_EQ(testkit::ListDir(dir_.path()),
            (std::vector<std::string>{"5.msg", "6.msg", "7.msg", "8.msg"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "5.msg"), "old");
  EXPECT_EQ(testkit::ReadFile(dir_ / "6.msg"), "tosser's netmail");
  EXPECT_EQ(testkit::ReadFile(dir_ / "8.msg"), std::string(100, 'r'));

  // A tosser faster than every try: the message is not placed at all.
  env_.takeRenames = 100;
  EXPECT_FALSE(WriteAndPublish("late", &path));
  EXPECT_EQ(testkit::ListDir(dir_.path()).size(), 4u + 16u) << "16 numbers tried, no temporary left";
}

TEST_F(PublishMsgTest, AFailedCreateWriteSyncOrRenameLeavesNoMessageAndNoTemporary) {
  for (platform::FaultOp op : {platform::FaultOp::kCreate, platform::FaultOp::kWrite,
                               platform::FaultOp::kSync, platform::FaultOp::kRename}) {
    SCOPED_TRACE(static_cast<int>(op));
    env_.FailNth(op, 1);
    std::string path;
    EXPECT_FALSE(WriteAndPublish(std::string(100, 'r'), &path));
    EXPECT_TRUE(env_.Fired());
    EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{});
    env_.FailNth(op, 0);
  }
}

TEST(StoredMsgHeadTest, BeginsAsMsgHeader) {
  TMsgHeader h;
  SetMsgText(h.fromUserName, "Ivan Sysop");
  SetMsgText(h.toUserName, std::string(40, 't'));  // cut, its zero kept
  SetMsgText(h.DateTime, "03 Dec 98  07:05:09");
  const std::string bytes = h.Bytes() + "\x01INTL 2:5020/1 2:5020/1\r\n";
  std::string noZero = bytes;
  noZero[35] = 'x';  // the name runs into the next field
  std::string junk = bytes;
  junk[20] = 'j';  // a byte behind the name's zero
  struct Case {
    std::string head;
    bool ours;
  } cases[] = {
      {"", true},                        // killed before its buffer was written
      {bytes.substr(0, 64), true},       // as much as the sweep reads
      {bytes, true},
      {"Ivan", true},                    // too little to tell
      {noZero.substr(0, 64), false},
      {junk.substr(0, 64), false},
      {std::string(64, 'A'), false},     // some other program's text
  };
  for (const Case& c : cases) EXPECT_EQ(BeginsAsMsgHeader(c.head), c.ours) << c.head.size();
}

TEST_F(StoredMsgTest, SerialsRiseWithinOneSecond) {
  EXPECT_EQ(MsgIdSerial(), " 36663825");
  EXPECT_EQ(MsgIdSerial(), " 36663826");
  EXPECT_EQ(MsgIdSerial(), " 36663827");
  env_.SetClock({1998, 12, 3, 7, 5, 19});  // the clock overtakes the serials again
  EXPECT_EQ(MsgIdSerial(), " 3666382F");
}

TEST_F(StoredMsgTest, SerialsRiseStrictly) {
  EXPECT_EQ(NextMsgSerial(1000), 1000u);
  EXPECT_EQ(NextMsgSerial(1000), 1001u);  // same second
  EXPECT_EQ(NextMsgSerial(999), 1002u);   // clock set back
  EXPECT_EQ(NextMsgSerial(5000), 5000u);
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
