// What the tmux tests of Glimmer share: its program directory with a
// VELDRIM.CFG, index files stored into the base, the command line that
// starts it in a tmux session, and the way past the first-start box.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace e2e {

// File times are local times: the tests and the viewer both use UTC. The
// program directory gets base/, desc/ and flags/ with a VELDRIM.CFG naming
// them (extraConfig follows), and the further subdirectories asked for.
inline void MakeGlimmerHome(const testkit::TempDir& dir, const std::vector<std::string>& more,
                            const std::string& extraConfig = "") {
  setenv("TZ", "UTC", 1);
  tzset();
  std::vector<std::string> subdirs = {"base", "desc", "flags"};
  subdirs.insert(subdirs.end(), more.begin(), more.end());
  for (const std::string& d : subdirs) std::filesystem::create_directory(dir / d);
  testkit::WriteFile(dir / "VELDRIM.CFG",
                     "UUE_PATH " + dir / "base/" + "\r\nCOPYDESCRIPTION INDEX " + dir / "desc/" +
                         "\r\nFLAGS_PATH " + dir / "flags/" + "\r\n" + extraConfig);
}

// Writes the index record to path in its stored form.
inline void StoreIndexFile(const std::string& path, const TIndexRecord& r) {
  platform::BufStream s(path, platform::OpenMode::kCreate);
  r.Store(s);
  ASSERT_TRUE(s.Close());
}

// Types the command that runs Glimmer with home as its program directory
// under a fixed clock; env holds further VAR=value words for it.
inline void LaunchGlimmer(testkit::TmuxSession& t, const std::string& home,
                          const std::string& env = "",
                          const std::string& clock = "2026-12-31 12:00:00") {
  t.Text("cd " + home + " && " + (env.empty() ? "" : env + " ") + "TZ=UTC VELDRIM_DIR=" + home +
         " VELDRIM_TEST_CLOCK='" + clock + "' " + testkit::BinPath("Glimmer") + "; echo EXIT=$?");
  t.Keys({"Enter"});
}

// Without GLIMMER.STP the misconfiguration box comes first and leads into
// the Options dialog; both are closed.
inline void PassMisconfigurationBox(testkit::TmuxSession& t) {
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Save options on exit"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Save options on exit", true));
}

// Leaves by Alt-X and Yes; the shell then reports exit code 0.
inline void LeaveGlimmer(testkit::TmuxSession& t) {
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

// In the sections window while no netmail directory is set: F2 opens the
// repost request setup, whose second field takes the directory.
inline void SetNetmailPath(testkit::TmuxSession& t, const std::string& dir) {
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Repost request setup"));
  t.Keys({"Tab"});
  t.Text(dir);
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Repost request setup", true));
}

// Waits (polling, up to a generous limit) until a program that Glimmer ran
// has put path in place; false when it never came.
inline bool WaitForFile(const std::string& path) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An executable shell script at path.
inline void WriteScript(const std::string& path, const std::string& body) {
  testkit::WriteFile(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace e2e
