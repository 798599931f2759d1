/*
 * Checks how Snubber turns arguments into a name, looks that name up in the twit list and adds it.
 * The conversion tests are pure string tables; the list tests work on a real file in the fixture's
 * directory and read the console text from env_.out. AddTwitName is also made to fail at each step
 * of its write, to show that the old list survives.
 */
#include "utilities/snubber/snubber.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/program.h"
#include "platform/env.h"
#include "tests/testkit/env_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using testkit::ReadFile;
using testkit::WriteFile;

TEST(SnubberNames, ArgumentsInUtf8BecomeCodePage866) {
  // Conversion is all or nothing: one character without a code page 866 form returns the whole
  // argument unchanged, as with the last letter of "Jos\xC3\xA9".
  const testkit::TextCase<> cases[] = {
      {"Vasya Pupkin", "Vasya Pupkin"},
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\x88\xA2\xA0\xAD"},  // Иван
      {"\xD0\x81\xD0\xB6", "\xF0\xA6"},                          // Ёж
      {"\xE2\x96\x91x", "\xB0x"},                                // ░ is in the code page too
      {"Jos\xC3\xA9", "Jos\xC3\xA9"},                            // é is not: all bytes stay
      {"\x88\xA2\xA0\xAD", "\x88\xA2\xA0\xAD"},                  // already code page 866
      {"\xD0", "\xD0"},                                          // a cut sequence
      {"\xC0\x80", "\xC0\x80"},                                  // an overlong one
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentToCp866(c.in), c.want) << c.in;
  // Each argument is converted by itself and then joined: D0 9F becomes the single byte 8F, and
  // the plain ones stay as they are.
  EXPECT_EQ(JoinParams({"Ivan", "\xD0\x9F", "Jr."}), "Ivan \x8F Jr.");
  EXPECT_EQ(JoinParams({}), "");
}

class TwitListTest : public testkit::EnvFixture<> {
 protected:
  const std::string list_ = dir_ / "twitlist.lst";
};

TEST_F(TwitListTest, NamesMatchTrimmedWithoutCase) {
  // No list has been written yet, and a missing one holds no names.
  EXPECT_FALSE(IsInTwitList(list_, "Anyone"));
  // One line for each rule: a comment, an empty line, a name with blanks and a tab around it, and
  // a name ended by 1Ah instead of a line break.
  WriteFile(list_, "; Vasya Pupkin\r\n\r\n  \x88\xA2\xA0\xAD Petrov \t\r\nJohn Smith\x1A" "Hidden Name\r\n");
  // The list has the capital 88h where this name has the small A8h, so upper-casing must cover the
  // code page's letters too.
  EXPECT_TRUE(IsInTwitList(list_, "\xA8\xA2\xA0\xAD PETROV"));  // иван: Cyrillic case too
  EXPECT_TRUE(IsInTwitList(list_, "john smith"));
  EXPECT_FALSE(IsInTwitList(list_, "Vasya Pupkin"));
  EXPECT_FALSE(IsInTwitList(list_, "Hidden Name"));  // after the end mark
  // The whole line must be equal; the start of a name is no match.
  EXPECT_FALSE(IsInTwitList(list_, "John"));
}

TEST_F(TwitListTest, EveryNameGetsALineOfItsOwn) {
  // The cases differ in how the old list ends. A line break is added only where one is missing,
  // and everything from the first 1Ah on is dropped, so the new name stays readable.
  struct Case {
    const char* before;  // nullptr: no list yet
    const char* after;
  } cases[] = {
      {nullptr, "Ivan Petrov\r\n"},
      {"", "Ivan Petrov\r\n"},
      {"Vasya Pupkin", "Vasya Pupkin\r\nIvan Petrov\r\n"},
      {"Vasya Pupkin\r\n", "Vasya Pupkin\r\nIvan Petrov\r\n"},
      {"Vasya Pupkin\n", "Vasya Pupkin\nIvan Petrov\r\n"},
      {"Vasya Pupkin\r\n\x1A", "Vasya Pupkin\r\nIvan Petrov\r\n"},
      {"Vasya Pupkin\x1A\x1A", "Vasya Pupkin\r\nIvan Petrov\r\n"},
  };
  for (const Case& c : cases) {
    // Clears the last case's file, so that nullptr really means no list. On the first pass there
    // is nothing to remove, and the result is ignored.
    std::remove(list_.c_str());
    if (c.before) WriteFile(list_, c.before);
    env_.out.clear();
    AddTwitName(list_, "Ivan Petrov");
    EXPECT_EQ(ReadFile(list_), c.after) << (c.before ? c.before : "(none)");
    EXPECT_EQ(env_.out, "Adding to twitlist...\r\n");
    // The list is the only file left, so the write leaves no temporary file behind.
    EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{"twitlist.lst"});
  }
}

TEST_F(TwitListTest, AFailedUpdateEndsWith255AndKeepsTheList) {
  // One pass for each stage of replacing the file: create, write, sync and rename.
  for (platform::FaultOp op : {platform::FaultOp::kCreate, platform::FaultOp::kWrite,
                               platform::FaultOp::kSync, platform::FaultOp::kReplace}) {
    WriteFile(list_, "Vasya Pupkin\r\n");
    env_.out.clear();
    env_.FailNth(op, 1);
    EXPECT_THROW(AddTwitName(list_, "Ivan Petrov"), FatalExit);
    // Set back before the next pass, so that each pass tests one fault alone.
    env_.FailNth(op, 0);
    // Both lines appear because the first is printed before the write begins.
    EXPECT_EQ(env_.out, "Adding to twitlist...\r\nCannot update twitlist!\r\n");
    EXPECT_EQ(ReadFile(list_), "Vasya Pupkin\r\n");
    EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{"twitlist.lst"});
  }
}

}  // namespace
