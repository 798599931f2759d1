// Glimmer's run-time error path on the built program in tmux: the full
// screen is left, the normal screen cleared, the one error line written in
// light red, and the error number is the exit code; a fatal signal ends
// the same way with 216.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

const std::string kMark = "\u25A0";  // FEh on the console

std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A shell in tmux that has written a line, so the test can see that the
// error screen clears it, and a program directory for Glimmer.
class GlimmerRunError : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
    session_.emplace();
    e2e::MakeGlimmerHome(home, {});
    session_->Text("echo before");
    session_->Keys({"Enter"});
    ASSERT_TRUE(session_->WaitFor("before"));
  }
  std::optional<testkit::TmuxSession> session_;
  const testkit::TempDir home;
};

TEST_F(GlimmerRunError, LeavesTheFullScreenAndEndsWithItsNumber) {
  testkit::TmuxSession& t = *session_;
  e2e::LaunchGlimmer(t, home.path(), "VELDRIM_TEST_RUNERROR=204");
  ASSERT_TRUE(t.WaitFor("EXIT=204"));

  // The cleared screen holds the error line and what the shell wrote after.
  const std::vector<std::string> rows = Lines(t.Screen());
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], kMark + " Glimmer error: Runtime error 204 at 00000000");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "EXIT=204");
  const std::string coloured = t.Screen(true);
  EXPECT_NE(coloured.find("\x1b[91m" + kMark + " Glimmer error"), std::string::npos) << coloured;
  EXPECT_EQ(t.Screen().find("before"), std::string::npos);
  EXPECT_EQ(t.Screen().find("Loading configuration file"), std::string::npos);
  EXPECT_FALSE(testkit::Exists(home / "uu_error.log"));

  // The terminal is the shell's again: typed text echoes and runs.
  t.Text("echo al''ive");
  t.Keys({"Enter"});
  EXPECT_TRUE(t.WaitFor("\nalive\n"));
}

// The program the pane's shell runs in the foreground.
pid_t ChildOfPane(testkit::TmuxSession& t) {
  std::string shell = t.Run({"display", "-p", "-t", "t", "#{pane_pid}"}).out;
  shell.erase(shell.find_last_not_of("\r\n") + 1);
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  long pid = 0;
  children >> pid;
  return static_cast<pid_t>(pid);
}

TEST_F(GlimmerRunError, AFatalSignalInTheFullScreenEndsWithTheErrorLine) {
  testkit::TmuxSession& t = *session_;
  e2e::LaunchGlimmer(t, home.path());
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  const pid_t glimmer = ChildOfPane(t);
  ASSERT_GT(glimmer, 0);
  ASSERT_EQ(kill(glimmer, SIGSEGV), 0);
  ASSERT_TRUE(t.WaitFor("EXIT=216"));
  // As for a run-time error: the screen cleared, the one line in light red.
  const std::vector<std::string> rows = Lines(t.Screen());
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1], kMark + " Glimmer error: Runtime error 216 at 00000000");
  EXPECT_EQ(rows[3], "EXIT=216");
  const std::string coloured = t.Screen(true);
  EXPECT_NE(coloured.find("\x1b[91m" + kMark + " Glimmer error"), std::string::npos) << coloured;
  EXPECT_EQ(t.Screen().find("before"), std::string::npos);
  t.Text("echo al''ive");
  t.Keys({"Enter"});
  EXPECT_TRUE(t.WaitFor("\nalive\n"));
}

}  // namespace
