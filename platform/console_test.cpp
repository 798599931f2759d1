#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/env_wrapper.h"

namespace platform {
namespace {

TEST(Cp866Test, ToUtf8) {
  EXPECT_EQ(Cp866ToUtf8("Hi\r\n\t"), "Hi\r\n\t");
  EXPECT_EQ(Cp866ToUtf8("\x01\x1B\x07\x08\x7F"), "☺←•◘⌂");  // nothing reaches the terminal raw
  EXPECT_EQ(Cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xF1"), "Привет Ёё");
  EXPECT_EQ(Cp866ToUtf8("\xB3\xC4\xC0\xDB\xFE"), "│─└█■");
  EXPECT_EQ(Cp866ToUtf8(std::string(1, '\0')), " ");
}

// Records what the console sends, as if standard output were a terminal or not.
class TermEnv : public EnvWrapper {
 public:
  TermEnv() : EnvWrapper(HostEnv()) {}
  void WriteStdout(const std::string& bytes) override { out += bytes; }
  bool StdoutIsTerminal() override { return terminal; }
  std::string out;
  bool terminal = true;
};

class ConsoleColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetEnv(&env_);
    ConsoleEnableColor(true);
    ConsoleSetAttr(0x07);
    env_.out.clear();
  }
  void TearDown() override {
    ConsoleSetAttr(0x07);
    ConsoleEnableColor(true);
    SetEnv(previous_);
  }
  TermEnv env_;
  Env* previous_ = nullptr;
};

TEST_F(ConsoleColorTest, PcColoursMapToAnsiByTable) {
  struct Case {
    int attr;
    std::string esc;
  } cases[] = {
      {0x01, "\x1b[0;34m"},  // blue
      {0x04, "\x1b[0;31m"},  // red
      {0x06, "\x1b[0;33m"},  // brown
      {0x0C, "\x1b[0;91m"},  // light red
      {0x0E, "\x1b[0;93m"},  // yellow
      {0x1F, "\x1b[0;97;44m"},
      {0x07, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    env_.out.clear();
    ConsoleSetAttr(c.attr);
    EXPECT_EQ(env_.out, c.esc) << c.attr;
    EXPECT_EQ(ConsoleGetAttr(), c.attr);
  }
  env_.out.clear();
  ConsoleSetAttr(0x07);  // unchanged: nothing sent
  ConsoleWrite("\xFE ok");
  EXPECT_EQ(env_.out, "■ ok");
}

TEST_F(ConsoleColorTest, NoEscapesWhenOffOrNotATerminal) {
  ConsoleEnableColor(false);
  ConsoleSetAttr(0x0C);
  EXPECT_FALSE(ConsoleColorEnabled());
  EXPECT_EQ(ConsoleGetAttr(), 0x0C);  // still kept, to be restored later
  ConsoleEnableColor(true);
  env_.terminal = false;
  ConsoleSetAttr(0x0A);
  EXPECT_FALSE(ConsoleColorEnabled());
  EXPECT_EQ(env_.out, "");
}

}  // namespace
}  // namespace platform
