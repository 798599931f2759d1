// Drives the layer's demo program in a real tmux at 80x25 (tmux-256color,
// UTF-8): keys by send-keys, the screen by capture-pane, always waiting for
// a text to appear rather than for a time.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

using testkit::RunProcess;

using Tmux = testkit::TmuxSession;

std::string Read(const std::string& path) { return testkit::Exists(path) ? testkit::ReadFile(path) : ""; }

// The screen's lines without the blank ones at the end.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class TuiTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
    demo_ = testkit::BinPath("tui_demo");
  }
  // Starts the demo from the shell prompt and waits for its dialog; the
  // shell then records stty and prints the mark.
  void Start(Tmux& t, const std::string& mark) {
    t.Text("clear; stty -g > " + t.dir() / "before" + "; echo READY");
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("READY\n$"));
    normal_ = Trimmed(t.Screen());
    t.Text(demo_ + " " + t.dir() / "result" + " " + t.dir() / "pid" + "; stty -g > " +
           t.dir() / "after" + "; echo " + mark);
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("F5 Child"));
  }
  // After the demo ended: the normal screen is the one before, with only
  // the command line and the mark added, and the terminal modes are back.
  void CheckRestored(Tmux& t, const std::string& mark) {
    ASSERT_TRUE(t.WaitFor(mark + "\n$"));
    std::string now = Trimmed(t.Screen());
    EXPECT_EQ(now.substr(0, normal_.size()), normal_);
    std::string rest = now.substr(std::min(now.size(), normal_.size()));
    EXPECT_EQ(rest.find("\xE2\x95"), std::string::npos) << "no box glyphs left behind:\n" << now;
    EXPECT_NE(rest.find(mark), std::string::npos);
    EXPECT_EQ(Read(t.dir() / "after"), Read(t.dir() / "before"));
    EXPECT_FALSE(Read(t.dir() / "before").empty());
  }
  std::string demo_, normal_;
};

TEST_F(TuiTmuxTest, ControlsMessageBoxProgressHelpAndAChild) {
  Tmux t;
  Start(t, "MARK-ENDED");
  std::string s = t.Screen();
  // Box glyphs and a control byte arrive as UTF-8 glyphs; colours come as escapes.
  EXPECT_NE(s.find("\xE2\x95\x94\xE2\x95\x90"), std::string::npos) << s;  // the active frame
  EXPECT_NE(s.find("Glyphs: \xE2\x98\xBA smile, \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box, "
                   "\xD0\xB0\xD0\xB1\xD0\xB2 cyrillic"), std::string::npos) << s;
  EXPECT_NE(s.find("centred line"), std::string::npos);
  EXPECT_NE(s.find("Selected 3 files, 1234 Kb"), std::string::npos);
  // PC attributes by the ANSI table: the blue dialog's frame is bright
  // white on blue (1Fh), the status line's hot keys red on grey (74h).
  std::string colours = t.Screen(true);
  EXPECT_NE(colours.find("\x1b[97m\x1b[44m\xE2\x95\x94"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[31mF1\x1b[30m Help"), std::string::npos) << colours;

  // The controls, each by its keys.
  t.Text("Hi \xD0\x96");  // a Cyrillic letter becomes its code page byte
  t.Keys({"Tab"});                   // to the check boxes
  t.Keys({"Space", "Down", "Space"});  // the second box is off, so Down goes to the third
  t.Keys({"M-b"});                    // a radio button by its hot letter
  t.Keys({"Tab", "Down", "Down", "Down"});  // the list
  t.Keys({"Tab"});                           // the memo
  t.Text("ab");
  t.Keys({"Enter"});
  t.Text("c");
  t.Keys({"M-d"});                    // the number line by its label
  t.Text("x42");                      // x is refused
  ASSERT_TRUE(t.WaitFor("42"));

  // Message box, on F2 and on the status line's hidden M-F6.
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  EXPECT_TRUE(t.WaitFor(" Confirm "));
  t.Keys({"n"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?", true));
  t.Keys({"M-F6"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"Escape"});  // a lone Esc acts at once
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?", true));

  // Progress window at half, the bottom-line message, the help dialog.
  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor(" Processed         :        5"));
  EXPECT_NE(t.Screen().find("\xE2\x96\x88\xE2\x96\x88\xE2\x96\x92"), std::string::npos);
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("Processed", true));
  t.Keys({"F4"});
  ASSERT_TRUE(t.WaitFor(" Loading index..."));
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("F5 Child"));
  t.Keys({"F1"});
  ASSERT_TRUE(t.WaitFor("Freezed by user"));
  EXPECT_NE(t.Screen().find("Alt-F7"), std::string::npos);
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Freezed by user", true));

  // A child between Suspend and Resume: it has the terminal (it reads a
  // line), Ctrl-C stops it and not us, and the screen is drawn again.
  t.Keys({"F5"});
  ASSERT_TRUE(t.WaitFor("child: type a line"));
  t.Text("hello");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("F5 Child"));
  EXPECT_NE(t.Screen().find("Glyphs:"), std::string::npos);
  t.Keys({"F5"});
  ASSERT_TRUE(t.WaitFor("child: type a line"));
  t.Keys({"C-c"});
  ASSERT_TRUE(t.WaitFor("F5 Child"));

  t.Keys({"M-o"});
  CheckRestored(t, "MARK-ENDED");
  std::string result = Read(t.dir() / "result");
  EXPECT_NE(result.find("end=10\n"), std::string::npos) << result;
  EXPECT_NE(result.find("name=48692086\n"), std::string::npos) << result;
  EXPECT_NE(result.find("boxes=5\n"), std::string::npos) << result;
  EXPECT_NE(result.find("radio=1\n"), std::string::npos) << result;
  EXPECT_NE(result.find("list=3\n"), std::string::npos) << result;
  EXPECT_NE(result.find("memo=61620D0A63\n"), std::string::npos) << result;
  EXPECT_NE(result.find("number=42\n"), std::string::npos) << result;
}

// Each key of the viewer's bindings as tmux sends it reaches the program
// as its PC key code.
TEST_F(TuiTmuxTest, TmuxKeysArriveAsPcCodes) {
  Tmux t;
  t.Text(demo_ + " --keys " + t.dir() / "pid");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("KEYS READY"));
  const std::pair<const char*, const char*> kKeys[] = {
      {"Escape", "011B/00"}, {"F1", "3B00/00"},    {"F2", "3C00/00"},    {"F3", "3D00/00"},
      {"F4", "3E00/00"},     {"F6", "4000/00"},    {"F7", "4100/00"},    {"F8", "4200/00"},
      {"F9", "4300/00"},     {"F10", "4400/00"},   {"Enter", "1C0D/00"}, {"DC", "5300/00"},
      {"IC", "5200/00"},     {"C-IC", "0400/04"},  {"KP+", "4E2B/00"},   {"KP-", "4A2D/00"},
      {"KP*", "372A/00"},    {"Tab", "0F09/00"},   {"BTab", "0F00/02"},  {"M-Space", "0200/08"},
      {"M-F4", "6B00/08"},   {"M-F5", "6C00/08"},  {"M-F6", "6D00/08"},  {"M-F7", "6E00/08"},
      {"M-F9", "7000/08"},   {"M-f", "2100/08"},   {"M-x", "2D00/08"},   {"S-F2", "5500/02"},
      {"S-F3", "5600/02"},   {"S-F4", "5700/02"},  {"S-F9", "5C00/02"},  {"C-Left", "7300/04"},
      {"C-Right", "7400/04"}, {"Up", "4800/00"},   {"Down", "5000/00"},  {"Home", "4700/00"},
      {"End", "4F00/00"},    {"PPage", "4900/00"}, {"NPage", "5100/00"}, {"C-c", "2E03/04"},
  };
  for (auto [key, code] : kKeys) {
    t.Keys({key});
    ASSERT_TRUE(t.WaitFor(std::string("KEY ") + code)) << key;
    t.Text("0");  // something else between two keys, so a repeated code shows anew
    ASSERT_TRUE(t.WaitFor("KEY 0B30/00"));
  }
  t.Text("q");
  ASSERT_TRUE(t.WaitFor("KEYS READY", true));
}

TEST_F(TuiTmuxTest, SigtermAndSighupRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Tmux t;
    Start(t, "MARK-KILLED");
    pid_t pid = std::stoi(Read(t.dir() / "pid"));
    ASSERT_EQ(kill(pid, sig), 0);
    CheckRestored(t, "MARK-KILLED");
  }
}

}  // namespace
