/*
 * Compares the bytes of real log files in a temporary directory with the expected text. A
 * capturing Env supplies a fixed clock, so time stamps are predictable, and collects the console
 * output. Some tests use a TLogFile directly, others go through OpenLog, LogLine, CloseLog and
 * Fatal, which share the global Log.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/console.h"
#include "platform/fault_env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// A fixed clock, a program directory of our own and captured console bytes.
class LogEnv : public testkit::CaptureEnv {
 public:
  explicit LogEnv(std::string programDir) : CaptureEnv(false, std::move(programDir)) {}
};

platform::DateTime At(int year, int month, int day, int h, int m, int s) {
  platform::DateTime t;
  t.year = year, t.month = month, t.day = day, t.hour = h, t.minute = m, t.second = s;
  return t;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    // Gives the stamps 05/03/98 and 13:04:05 expected below.
    env_.SetClock(At(1998, 3, 5, 13, 4, 5));
    previous_ = platform::SetEnv(&env_);
    ProgramBanner = "* VELDRIM test banner";
  }
  void TearDown() override {
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }
  std::string LogText() { return testkit::ReadFile(dir_ / "VELDRIM.LOG"); }

  testkit::TempDir dir_;
  // Must be declared after dir_: members are initialised in order of declaration, and this one
  // reads dir_.path().
  LogEnv env_{dir_.path()};
  platform::Env* previous_ = nullptr;
};

TEST_F(LogTest, StartEntryAndEndLines) {
  {
    // The inner block ends before the file is read, because the destructor writes the "Done." line
    // and closes the stream.
    TLogFile log(dir_ / "VELDRIM.LOG", "Title");
    log.WriteLine("mode", 0);
    // Kind 7 has no mark of its own and is written with a blank, like kind 0.
    for (int kind = 1; kind <= 7; ++kind) log.WriteLine("k" + std::to_string(kind), kind);
  }
  EXPECT_EQ(LogText(),
            "\r\n----------  05/03/98, Title\r\n"
            "  13:04:05  mode\r\n"
            "- 13:04:05  k1\r\n"
            "+ 13:04:05  k2\r\n"
            "$ 13:04:05  k3\r\n"
            "! 13:04:05  k4\r\n"
            "? 13:04:05  k5\r\n"
            "= 13:04:05  k6\r\n"
            "  13:04:05  k7\r\n"
            "----------  05/03/98, Done.\r\n");
}

TEST_F(LogTest, TwoRunsAppendTwoBlocksWithTwoDigitYears) {
  { TLogFile log(dir_ / "VELDRIM.LOG", "One"); }
  env_.SetClock(At(2007, 12, 31, 23, 59, 58));
  { TLogFile log(dir_ / "VELDRIM.LOG", "Two"); }
  EXPECT_EQ(LogText(),
            "\r\n----------  05/03/98, One\r\n----------  05/03/98, Done.\r\n"
            "\r\n----------  31/12/07, Two\r\n----------  31/12/07, Done.\r\n");
}

TEST_F(LogTest, LongTextIsCutButKeepsItsLineEnd) {
  {
    TLogFile log(dir_ / "VELDRIM.LOG", "T");
    log.WriteLine(std::string(300, 'x'), 1);
  }
  std::string text = LogText();
  size_t start = text.find("- 13:04:05  ");
  ASSERT_NE(start, std::string::npos);
  size_t end = text.find("\r\n", start);
  // The stamp takes 12 characters and the line end 2, so 241 of the 300 x's remain: 12 + 241 + 2 =
  // 255.
  EXPECT_EQ(end + 2 - start, 255u);
  EXPECT_EQ(text.substr(end + 2, 10), "----------");
}

TEST_F(LogTest, ErrorEntryIsOnDiskBeforeClose) {
  TLogFile log(dir_ / "VELDRIM.LOG", "T");
  log.WriteLine("plain", 1);
  log.WriteLine("broken", 4);
  // The log is still open here. Only the flush that kind 4 asks for brings the entry to disk in
  // time.
  EXPECT_NE(LogText().find("! 13:04:05  broken\r\n"), std::string::npos);
}

TEST_F(LogTest, UnopenableLogIsSilent) {
  // The folder doesn't exist, so the stream starts in its error state and the entry is dropped
  // without a message.
  TLogFile log(dir_ / "NO/SUCH/DIR/X.LOG", "T");
  log.WriteLine("lost", 4);
  EXPECT_EQ(env_.out, "");
}

TEST_F(LogTest, OpenLogPutsBareNameInProgramDir) {
  Settings.LogFile = "VELDRIM.LOG";
  OpenLog("* Scanner mode *");
  // OpenLog writes the full path back into the settings, which is what later readers of LogFile
  // see.
  EXPECT_EQ(Settings.LogFile, dir_.path() + "VELDRIM.LOG");
  EXPECT_EQ(env_.out, "Logging to: " + dir_.path() + "VELDRIM.LOG\r\n");
  LogLine("entry", 2);
  CloseLog();
  EXPECT_EQ(Log, nullptr);
  EXPECT_EQ(LogText(),
            "\r\n----------  05/03/98, * VELDRIM test banner\r\n"
            "  13:04:05  * Scanner mode *\r\n"
            "+ 13:04:05  entry\r\n"
            "----------  05/03/98, Done.\r\n");
}

TEST_F(LogTest, LoggingOffTouchesNoFile) {
  // OpenLog still creates a TLogFile, but one without a stream, so the calls that follow do
  // nothing.
  Settings.Logging = 0;
  Settings.LogFile = "VELDRIM.LOG";
  OpenLog("mode");
  LogLine("entry", 4);
  CloseLog();
  // The message starts with the CP866 byte FE, which reaches the console as UTF-8.
  EXPECT_EQ(env_.out, platform::Cp866ToUtf8("\xFE Log disabled."));
  EXPECT_TRUE(testkit::ListDir(dir_.path()).empty());
}

TEST_F(LogTest, FatalLogsClosesAndEndsWith255EvenWhenQuiet) {
  Settings.Quiet = 1;
  Settings.LogFile = dir_ / "VELDRIM.LOG";
  OpenLog("mode");
  // Fatal ends in an exception, so the test must catch it to look at the log afterwards.
  try {
    Fatal("Bad keyword");
    FAIL() << "Fatal returned";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(Log, nullptr);
  EXPECT_EQ(env_.out, "");
  std::string text = LogText();
  // The end line right after the error proves that Fatal closed the log, and that an empty detail
  // adds no line.
  EXPECT_NE(text.find("! 13:04:05  Fatal: Bad keyword\r\n----------  05/03/98, Done.\r\n"),
            std::string::npos);
}

}  // namespace
