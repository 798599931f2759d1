/*
 * Runs real shell scripts through ExecWithSwap and checks the result, the text written to the
 * terminal, the key wait, the mouse and the current directory.
 */
#include "viewer/external_programs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/tui/backend.h"
#include "viewer/busy_cursor.h"
#include "viewer/viewer_app_test_fixture.h"
#include "viewer/viewer_setup.h"

namespace {

class ExternalProgramsTest : public TViewerAppFixture<> {
 protected:
  void SetUp() override {
    BeginViewerTest();
    // Settings left by an earlier test are reset before the application starts.
    ViewerSetup = TViewerSetup();
    StartApp();
  }
};

TEST_F(ExternalProgramsTest, ExecShowsAnErrorLevelWaitsForAKeyAndKeepsTheDirectory) {
  const std::string cwd = platform::GetEnv()->CurrentDir();
  const std::string prog = Script("three.sh", "cd /\necho out\nexit 3\n");
  // Queued beforehand, because ExecWithSwap waits for a key after a non-zero exit code.
  backend_.Key('x');
  StartMouse(true);
  // Counted after the test's own start, so the difference of one below belongs to ExecWithSwap.
  const int mouseStarts = ViewerMouse().starts;
  platform::RunResult r = ExecWithSwap(State().dosScreen, prog, {});
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(env_.out.find("\r\n\n* External program returns ErrorLevel = 3\r\n"), std::string::npos);
  EXPECT_TRUE(backend_.script.empty());  // the key was read
  EXPECT_EQ(backend_.suspends, 1);
  EXPECT_FALSE(backend_.suspended);
  EXPECT_EQ(platform::GetEnv()->CurrentDir(), cwd);
  // The mouse went down with the screen and came back as it was.
  EXPECT_EQ(ViewerMouse().starts, mouseStarts + 1);
  EXPECT_TRUE(ViewerMouse().running);
  EXPECT_TRUE(ViewerMouse().graphicPointer);

  // The first run's ErrorLevel line would otherwise still be found by the search below.
  env_.out.clear();
  // No key is queued this time: exit code 0 must neither print a line nor wait.
  r = ExecWithSwap(State().dosScreen, Script("zero.sh", "exit 0\n"), {});
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(env_.out.find("ErrorLevel"), std::string::npos);
}

TEST_F(ExternalProgramsTest, UnstartableOrSignalledProgramIsADosError) {
  // One program can't be started and the other kills its own shell. Both must give a DOS error and
  // not an exit code.
  for (const std::string& prog : {dir_ / "missing-program", Script("killed.sh", "kill -9 $$\n")}) {
    env_.out.clear();
    const platform::RunResult r = ExecWithSwap(State().dosScreen, prog, {});
    EXPECT_NE(r.dosError, 0) << prog;
    EXPECT_EQ(env_.out.find("ErrorLevel"), std::string::npos) << prog;
  }
}

}  // namespace
