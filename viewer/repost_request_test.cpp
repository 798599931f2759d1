/*
 * Checks the repost request code from its small text helpers up to whole message files on disk.
 * The plain tests feed record sections, range lists and template lines to one function and compare
 * the returned text. The fixture tests write real files into temporary directories through a
 * replaceable Env, with the clock held still so that dates and serials can be compared byte for
 * byte. Keys for message boxes are queued before the call that opens them, since the call returns
 * only after the box is closed. The last groups cover interrupted writes and the reading of the
 * AKA match file.
 */
#include "viewer/repost_request.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "base/stored_msg.h"
#include "common/dates.h"
#include "platform/fault_env.h"
#include "platform/find.h"
#include "platform/format.h"
#include "platform/tui/tui_test_support.h"
#include "tests/testkit/recording_env.h"
#include "tests/testkit/testkit.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

using tui::testing::TestProgram;

// env_ and p_ are built before the constructor body runs and destroyed after the destructor body,
// so the Env installed in between is alive for the whole test.
class RepostTest : public ::testing::Test {
 protected:
  // The header date and the MSGID serial both follow the clock, so a fixed time makes the golden
  // bytes repeatable. The serial is reset as well, because an earlier test may already have moved
  // it on.
  RepostTest() {
    env_.SetClock({2026, 12, 31, 15, 30, 5});
    previous_ = platform::SetEnv(&env_);
    testkit::ResetProgramState();
    ResetMsgIdSerial();
    ViewerSetup.NetmailPath = net_.path();
    akaMatchPath_ = dir_ / "akamatch.stp";
  }
  // The previous Env must go back in place here, because env_ is destroyed with the fixture and
  // the global pointer would otherwise outlive it.
  ~RepostTest() override {
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }
  // Each call overwrites the same REQUEST.TPL, so a test has one template at a time.
  std::string Template(const std::string& text) {
    testkit::WriteFile(dir_ / "REQUEST.TPL", text);
    return dir_ / "REQUEST.TPL";
  }
  // The request travels back to the file's sender: the sender's name and address are the
  // destination, SysOp and the from address the origin. Tests override just the values they look
  // at.
  bool Write(const std::string& tpl, const std::vector<std::string>& absent,
             const std::string& from = "2:5020/1.5", const std::string& to = "2:5030/7",
             const std::string& file = "FOO.ZIP", uint16_t otherFlags = 0) {
    return WriteRepostMessage("Sender Name", "SysOp", from, to, "01 Dec 26  10:00:00", "R50.FILES",
                              file, "Repost request of " + file, tpl, absent, 385, otherFlags);
  }
  // The one message of the netmail directory, or "" when there is none.
  std::string Message() {
    // Several files also give "", so a comparison with an expected message fails on a stray
    // temporary as well.
    auto names = testkit::ListDir(net_.path());
    return names.size() == 1 ? testkit::ReadFile(net_ / names[0]) : std::string();
  }
  // The blank and eight lower-case hex digits that follow the address in the MSGID line, computed
  // from the same time the constructor sets.
  std::string Serial() {
    return platform::Format(" %08x",
                            {static_cast<uint32_t>(DateTimeToUnix({2026, 12, 31, 15, 30, 5}))});
  }
  platform::FaultEnv env_{platform::HostEnv()};
  platform::Env* previous_;
  std::string akaMatchPath_;
  testkit::TempDir dir_, net_;
  TestProgram p_;
};

// Builds a record holding just the given section numbers. A total of 0 stands for a file whose
// number of sections isn't known.
std::unique_ptr<TIndexRecord> Record(std::vector<int> sections, int total) {
  auto r = std::make_unique<TIndexRecord>("FOO.ZIP", "FOO.IDX", 0);
  for (int n : sections) r->AddSection("S" + std::to_string(n), static_cast<uint16_t>(n), false, 0, 0, 0);
  r->TotalSections = total;
  return r;
}

TEST(AbsentRangesTest, Cases) {
  struct Case {
    std::vector<int> sections;
    int total;
    std::vector<std::string> want;
  } cases[] = {
      {{1, 2, 5}, 0, {"3-4", "6-???"}},
      {{1, 3}, 5, {"2", "4-???"}},
      {{1, 3, 4, 5, 6, 7, 8, 9, 13}, 13, {"2", "10-12"}},  // ascending order
      {{1, 2}, 2, {}},                                     // complete
      {{2}, 2, {"1"}},
  };
  for (const Case& c : cases) {
    auto r = Record(c.sections, c.total);
    EXPECT_EQ(AbsentRanges(*r), c.want) << c.sections.size();
  }
}

// A line takes another range as long as it has at most 40 characters before the addition. Three
// ranges of 9 characters, one of 7 and three separators of 2 make exactly 40, so ", 11" is still
// added; at 44 the next range, "13", starts a new line.
TEST_F(RepostTest, AbsentListLines) {
  struct Case {
    std::vector<std::string> ranges;
    std::vector<std::string> lines;  // written lines, the last one left over
  } cases[] = {
      {{"1-3", "5", "7-9", "12", "15-20", "22", "30-???"},
       {"1-3, 5, 7-9, 12, 15-20, 22, 30-???"}},
      // Exactly 40 characters still takes the next range; 44 is over.
      {{"1000-1001, 1003-1004, 1006-1007, 1009-10", "11", "13"},
       {"1000-1001, 1003-1004, 1006-1007, 1009-10, 11", "13"}},
      {{"7"}, {"7"}},
  };
  for (const Case& c : cases) {
    std::string path = dir_ / "list.txt";
    std::string line;
    {
      // The stream is closed before the file is read back, so buffered text is on disk by then.
      TTextStream out(path, platform::OpenMode::kCreate, 1024);
      WriteAbsentList(out, c.ranges, &line);
      out.Close();
    }
    // The file holds the finished lines, each ended by CR LF. The last one must come back in line
    // alone, so a single range leaves the file empty.
    std::string want;
    for (size_t i = 0; i + 1 < c.lines.size(); ++i) want += c.lines[i] + "\r\n";
    EXPECT_EQ(testkit::ReadFile(path), want);
    EXPECT_EQ(line, c.lines.back());
  }
  // Shows that the first case stays below the limit of 40 from start to end, which is why it gives
  // one line.
  EXPECT_EQ(std::string("1-3, 5, 7-9, 12, 15-20, 22, 30-???").size(), 34u);
}

TEST(TemplateTokensTest, Cases) {
  TTemplateValues v{"01 Dec 26", "R50.FILES", "FOO.ZIP", "SysOp", "Sender", "2:5020/1"};
  // A token is replaced once per line: the second @File@ in the first case stays as it is.
  const testkit::TextCase<> cases[] = {
      {"File @File@ and @File@", "File FOO.ZIP and @File@"},
      {"@SysopName@ (@SysopAddress@) to @SenderName@ in @Echo@ of @OrigDate@",
       "SysOp (2:5020/1) to Sender in R50.FILES of 01 Dec 26"},
      {"no tokens", "no tokens"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceTemplateTokens(c.in, v, false), c.want);
  // A value holding a token stays literal, whatever token follows it.
  v.File = "@SysopAddress@@SenderName@.ZIP";
  EXPECT_EQ(ReplaceTemplateTokens("@File@ @SenderName@", v, false),
            "@SysopAddress@@SenderName@.ZIP Sender");
  // A sender's name from mail can't start a line of its own.
  v.SenderName = "Ann\r\x01INTL 1:1/1 2:2/2\n";
  // CR and the 0x01 byte each become a blank, giving two after "Ann". The LF becomes one too, and
  // with the template's own blank there are two before "wrote".
  EXPECT_EQ(ReplaceTemplateTokens("@SenderName@ wrote", v, false), "Ann  INTL 1:1/1 2:2/2  wrote");
  // A list line holds no template text.
  EXPECT_EQ(ReplaceTemplateTokens("1-3, @File@", v, true), "1-3, @File@");
  // The result is cut at 255 characters.
  v.File = std::string(300, 'x');
  // The "a" and 254 of the 300 x characters fill the 255, so the closing "b" is lost.
  EXPECT_EQ(ReplaceTemplateTokens("a@File@b", v, false), "a" + std::string(254, 'x'));
}

// The template lines each show one rule: ";;" in the first column drops the line, a blank before
// it keeps it, @List@ replaces the whole line and not just the token, and a repeated token is left
// alone.
TEST_F(RepostTest, GoldenMessage) {
  std::string tpl = Template(
      ";; a note for the sysop\r\n"
      " ;; kept\r\n"
      "Hello @SenderName@!\r\n"
      "before @List@ after\r\n"
      "@File@ @File@ from @Echo@\r\n");
  ASSERT_TRUE(Write(tpl, {"3-4", "6-???"}, "2:5020/1.5", "2:5030/7.3", "FOO.ZIP", 1));
  // Names are padded with zeros to 36 bytes each, the subject to 72 and the date to 20. These 164
  // bytes and the 13 words below make the 190 of the header.
  std::string want = std::string("SysOp") + std::string(31, '\0') + "Sender Name" +
                     std::string(25, '\0') + "Repost request of FOO.ZIP" + std::string(47, '\0') +
                     "31 Dec 26  15:30:05" + std::string(1, '\0');
  // Words are stored low byte first: 5020 is 0x139C and becomes 9C 13.
  auto word = [](uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; };
  // Destination and origin alternate here: nodes 7 and 1, then nets 5020 and 5030 with the origin
  // first, zones 2 and 2, points 3 and 5. The 385 is the flags argument of Write.
  for (uint16_t w : {0, 7, 1, 0, 5020, 5030, 2, 2, 3, 5, 0, 385, 0}) want += word(w);
  ASSERT_EQ(want.size(), kMsgHeaderSize);
  // INTL names the destination first and leaves the points out; they go to FMPT and TOPT. The
  // literals are split before "FMPT" and "FLAGS" because F is a hex digit and would be read as
  // part of the \x01 escape.
  want += "\x01INTL 2:5030/7 2:5020/1\r\n\x01" "FMPT 5\r\n\x01TOPT 3\r\n\x01" "FLAGS DIR\r\n"
          "\x01MSGID 2:5020/1.5" + Serial() + "\r\n"
          "\x01PID veldrim/DPMI repost requester v1.5\r\n"
          " ;; kept\r\n"
          "Hello Sender Name!\r\n"
          "3-4, 6-???\r\n"
          "FOO.ZIP @File@ from R50.FILES\r\n";
  EXPECT_EQ(Message(), want);
  // In an empty directory numbering begins at 2.
  EXPECT_EQ(testkit::ListDir(net_.path()), std::vector<std::string>{"2.msg"});
}

// Every text is longer than its field, so the cut must leave room for the closing zero: 35
// characters of a name, 71 of the subject. Addresses without a point give neither FMPT nor TOPT,
// and otherFlags 0 gives no FLAGS line.
TEST_F(RepostTest, PointZeroWritesNoPointKludgesAndLongNamesAreCut) {
  std::string tpl = Template("x\r\n");
  ASSERT_TRUE(WriteRepostMessage(std::string(40, 't'), std::string(40, 'f'), "2:5020/1", "2:5020/2",
                                 "", "", "F", std::string(80, 's'), tpl, {"1"}, 385, 0));
  std::string m = Message();
  EXPECT_EQ(m.substr(0, 36), std::string(35, 'f') + '\0');
  EXPECT_EQ(m.substr(36, 36), std::string(35, 't') + '\0');
  EXPECT_EQ(m.substr(72, 72), std::string(71, 's') + '\0');
  EXPECT_EQ(m.substr(kMsgHeaderSize),
            "\x01INTL 2:5020/2 2:5020/1\r\n\x01MSGID 2:5020/1" + Serial() +
                "\r\n\x01PID veldrim/DPMI repost requester v1.5\r\nx\r\n");
}

// Each case breaks one thing and keeps the rest valid, so the box text tells which check stopped
// the request. In all of them the netmail directory must stay empty, temporaries included.
TEST_F(RepostTest, FailuresLeaveNothingBehind) {
  std::string tpl = Template("line\r\n");
  struct Case {
    const char* name;
    std::string from, to, tpl;
    int failWrite;
    std::string boxText;
  } cases[] = {
      {"bad from", "2:abc", "2:5030/7", tpl, 0, "Incorrect address: 2:abc"},
      {"bad to", "2:5020/1", "nowhere", tpl, 0, "Incorrect address: nowhere"},
      {"no template", "2:5020/1", "2:5030/7", dir_ / "NONE.TPL", 0, "Error reading template file!"},
      {"write fails", "2:5020/1", "2:5030/7", tpl, 1, "Error writting message file!"},
  };
  for (const Case& c : cases) {
    if (c.failWrite) env_.FailNth(platform::FaultOp::kWrite, c.failWrite);
    // Queued before the call, because the error box waits for a key inside it.
    p_.backend.Key(tui::kbEnter);
    bool shown = false;
    EXPECT_FALSE(Write(c.tpl, {"2"}, c.from, c.to)) << c.name;
    for (int y = 0; y < 25 && !shown; ++y) shown = p_.Row(y).find(c.boxText) != std::string::npos;
    // The box is gone by now; what it said is in the screen history.
    for (const std::string& row : p_.backend.history)
      shown = shown || row.find(c.boxText) != std::string::npos;
    EXPECT_TRUE(shown) << c.name;
    EXPECT_TRUE(testkit::ListDir(net_.path()).empty()) << c.name;
    env_.FailNth(platform::FaultOp::kWrite, 0);
    // Otherwise a text shown by an earlier case could satisfy the next one.
    p_.backend.history.clear();
  }
}

// Zones 2 and 1 bring up a question: Esc gives the request up without a file, Y sends it.
TEST_F(RepostTest, ZonesThatDifferAsk) {
  std::string tpl = Template("line\r\n");
  p_.backend.Key(tui::kbEsc);
  EXPECT_FALSE(Write(tpl, {"2"}, "2:5020/1", "1:100/1"));
  EXPECT_TRUE(testkit::ListDir(net_.path()).empty());
  p_.backend.Type("Y");
  EXPECT_TRUE(Write(tpl, {"2"}, "2:5020/1", "1:100/1"));
  EXPECT_EQ(testkit::ListDir(net_.path()).size(), 1u);
}

// The new message goes after the highest number present: with 7.msg there it is 8, though 2 is
// free.
TEST_F(RepostTest, TakenNumbersAreSkipped) {
  std::string tpl = Template("line\r\n");
  testkit::WriteFile(net_ / "7.msg", "old");
  ASSERT_TRUE(Write(tpl, {"2"}));
  EXPECT_EQ(testkit::ListDir(net_.path()), (std::vector<std::string>{"7.msg", "8.msg"}));
  EXPECT_EQ(testkit::ReadFile(net_ / "7.msg"), "old");
}

// The length of 11 makes the three question marks stand for exactly three characters.
bool IsRepostTemp(const std::string& name) {
  return name.size() == 11 && platform::WildcardMatch("VLDQ???.$$$", name);
}

// Traced through the Env: the request is written and put on disk under a
// temporary name, renamed to its number only then, and never written after.
TEST_F(RepostTest, TheRequestGetsItsNumberOnlyWhenWhole) {
  std::string tpl = Template("line\r\n");
  testkit::RecordingEnv rec(&env_, net_.path());
  platform::SetEnv(&rec);
  const bool written = Write(tpl, {"2"});
  // The Env goes back before the assertions, since a failing ASSERT leaves the function while the
  // global still points to the local rec.
  platform::SetEnv(&env_);
  ASSERT_TRUE(written);
  ASSERT_FALSE(rec.trace.empty());
  // Trace entries read "operation name", so the name of the temporary is what follows the first
  // blank.
  const std::string temp = rec.trace[0].substr(rec.trace[0].find(' ') + 1);
  EXPECT_TRUE(IsRepostTemp(temp)) << temp;
  // The sync has to come before the rename: a numbered message then never stands for data that
  // isn't on disk yet.
  EXPECT_EQ(rec.trace, (std::vector<std::string>{"create " + temp, "write " + temp, "sync " + temp,
                                                 "rename " + temp + " 2.msg", "close " + temp}));
  ASSERT_EQ(rec.bytesMoved.size(), 1u);
  EXPECT_EQ(rec.bytesMoved[0], Message());
}

// An Env that kills the program just before it renames a file to a message
// name, as kill -9 would stop it there.
class KillAtRenameEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  // SIGKILL can't be caught, so no destructor or cleanup code runs and the directory stays as it
  // was at that moment. A target without a slash also works: npos + 1 wraps to 0 and the whole
  // name is compared.
  int Rename(const std::string& from, const std::string& to) override {
    if (platform::WildcardMatch("*.MSG", to.substr(to.find_last_of('/') + 1))) raise(SIGKILL);
    return EnvWrapper::Rename(from, to);
  }
};

TEST_F(RepostTest, AKilledGlimmerLeavesOnlyATemporaryThatTheNextOneRemoves) {
  std::string tpl = Template("line\r\n");
  // The kill has to hit a child process, as it would end the test run itself. The child works in
  // the same directories, so the parent sees what it left.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    KillAtRenameEnv killer(&env_);
    platform::SetEnv(&killer);
    Write(tpl, {"2"});
    // _exit skips the destructors, which would remove the temporary directories the parent still
    // reads.
    _exit(0);  // not killed: the test below fails
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const auto left = testkit::ListDir(net_.path());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(IsRepostTemp(left[0])) << left[0];
  const std::string whole = testkit::ReadFile(net_ / left[0]);
  EXPECT_EQ(whole.substr(whole.size() - 6), "line\r\n") << "whole, without its number";

  // Beside it a request being written by another Glimmer (held), and a
  // file of some other program under a name of the same shape: both stay.
  testkit::WriteFile(net_ / "VLDQ0FE.$$$", std::string(64, 'A'));
  std::unique_ptr<platform::File> held;
  // This file is empty, which alone would let it be removed; the lock is what keeps it. The other
  // one is saved by its content, as 64 letters A don't begin like a stored message.
  ASSERT_EQ(env_.Open(net_ / "VLDQ0FF.$$$", platform::OpenMode::kCreateNew, &held), 0);
  ASSERT_EQ(held->Lock(), 0);
  RemoveStaleRepostTemps(net_.path());
  EXPECT_EQ(testkit::ListDir(net_.path()), (std::vector<std::string>{"VLDQ0FE.$$$", "VLDQ0FF.$$$"}));
}

TEST_F(RepostTest, AkaLinesTriedInOrder) {
  testkit::WriteFile(akaMatchPath_,
                     "; comment\r\n"
                     "   \r\n"
                     "2:5030/*\r\n"  // no second word: skipped
                     "  2:5030/7   2:5020/1.5  SPECIAL.TPL  \r\n"
                     "2:5030/*\t2:5020/1.6\r\n"  // a tab does not separate: one word
                     "2:* 2:5020/1\r\n"
                     "* 1:1/1 any.tpl\r\n");
  // Comment, blank and one-word lines give no entry, leaving 3 of the 7.
  auto list = LoadAkaMatch(akaMatchPath_);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Mask, "2:5030/7");
  EXPECT_EQ(list[0].Template, "SPECIAL.TPL");
  struct Case {
    const char* address;
    const char* aka;
  } cases[] = {{"2:5030/7", "2:5020/1.5"}, {"2:5030/8", "2:5020/1"}, {"3:1/1", "1:1/1"}};
  // The first address fits all three masks and takes the first entry, the second falls through to
  // "2:*", the third to "*".
  for (const Case& c : cases) {
    const TAkaMatchEntry* e = FindAkaMatch(list, c.address);
    ASSERT_NE(e, nullptr) << c.address;
    EXPECT_EQ(e->Aka, c.aka) << c.address;
  }
  EXPECT_EQ(InProgramDir("SPECIAL.TPL"), platform::GetEnv()->ProgramDir() + "SPECIAL.TPL");
  EXPECT_EQ(InProgramDir("/x/SPECIAL.TPL"), "/x/SPECIAL.TPL");
}

TEST_F(RepostTest, AkaFileOfAnyBytes) {
  EXPECT_TRUE(LoadAkaMatch(akaMatchPath_).empty());  // no file
  std::string junk;
  // 131 is odd, so any 256 steps in a row give every byte value once, zeros and line ends among
  // them; 4096 steps repeat that 16 times.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) & 0xFF);
  testkit::WriteFile(akaMatchPath_, junk + std::string(600, 'x') + " y");
  auto list = LoadAkaMatch(akaMatchPath_);
  // The masks serve as address texts too, so the matcher meets junk on both sides. The test asks
  // only that the calls return.
  for (const auto& e : list) FindAkaMatch(list, e.Mask);
  SUCCEED();
}

}  // namespace
