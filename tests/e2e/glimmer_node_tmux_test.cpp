// Glimmer in tmux as a new Linux node meets it: no setup file, the built
// decode lying beside Glimmer in its program directory and nowhere on PATH,
// the pager and editor left to the defaults; and a terminal that shrinks,
// grows and gets scribbled on while the list is shown.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// The environment of a node's login without our build on PATH and without
// a pager or editor chosen.
const char kPlainNode[] = "PATH=/usr/bin:/bin PAGER= VISUAL= EDITOR= LESS= LESSOPEN=";

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

class GlimmerNodeTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
  }
};

// F3 peeks into the file through less, the default pager; F6 decodes it by
// the default decode program "decode", found in Glimmer's own directory.
TEST_F(GlimmerNodeTmuxTest, DefaultsPeekWithLessAndDecodeByTheDecodeBesideGlimmer) {
  REQUIRE_PEERS("less");
  e2e::DecodeNode node;
  node.ConfigureDecoder({"COPYDESCRIPTION INDEX " + node.Path("desc/")});
  std::string data;
  for (int i = 1; i <= 60; ++i) data += "Line " + std::to_string(i) + " of the notes of a new node\n";
  auto scan = node.PostAndScan({e2e::Posting("NOTES.TXT", data, "FILES.UUE", 20)});
  ASSERT_EQ(scan.exitCode, 0) << scan.out;
  fs::create_symlink(testkit::BinPath("decode"), node.Path("decode"));
  ASSERT_FALSE(testkit::Exists(node.Path("GLIMMER.STP")));

  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, node.Dir(), kPlainNode);
  ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
  ASSERT_TRUE(t.WaitFor("Base: " + node.Base()));
  ASSERT_TRUE(t.WaitFor("NOTES.TXT"));

  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor("Line 1 of the notes of a new node"));
  t.Keys({"q"});
  ASSERT_TRUE(t.WaitFor("Base: " + node.Base()));
  EXPECT_EQ(t.Screen().find("Error running viewer!"), std::string::npos);

  const std::string dest = node.Path("New/");
  fs::create_directory(dest);
  t.Keys({"F6"});
  ASSERT_TRUE(t.WaitFor("Decode 1 file(s) with total size"));
  t.Text(dest);
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForFile(dest + "NOTES.TXT"));
  ASSERT_TRUE(t.WaitFor("Base: " + node.Base()));
  EXPECT_EQ(t.Screen().find("DECODE program not found!"), std::string::npos);
  EXPECT_EQ(testkit::ReadFile(dest + "NOTES.TXT"), data);
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

class GlimmerScreenTmuxTest : public GlimmerNodeTmuxTest {
 protected:
  // Two files in the list; the misconfiguration box passed.
  void Start(testkit::TmuxSession& t) {
    e2e::MakeGlimmerHome(dir_, {});
    for (const char* name : {"FIRST", "SECOND"}) {
      TIndexRecord r(std::string(name) + ".ZIP", std::string(name) + ".J00", 1);
      r.Area = "R50.FILES";
      r.TotalSections = 2;
      r.AddSection(std::string(name) + "1.UUE", 1, false, 0, 0, 0);
      ASSERT_NO_FATAL_FAILURE(e2e::StoreIndexFile(dir_ / (std::string("base/") + name + ".J00"), r));
    }
    e2e::LaunchGlimmer(t, dir_.path());
    ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
    ASSERT_TRUE(t.WaitFor("SECOND.ZIP"));
  }
  static void Resize(testkit::TmuxSession& t, int width, int height) {
    t.Run({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }
  // The screen once two captures in a row agree.
  static std::string Settled(testkit::TmuxSession& t) {
    std::string before = t.Screen(true);
    for (int i = 0; i < 500; ++i) {
      Pause();
      std::string now = t.Screen(true);
      if (now == before) return now;
      before = now;
    }
    return before;
  }
  // Waits until the screen, with its colours, is want again.
  static bool WaitForScreen(testkit::TmuxSession& t, const std::string& want) {
    for (int i = 0; i < 1000; ++i) {
      if (t.Screen(true) == want) return true;
      Pause();
    }
    ADD_FAILURE() << "the screen:\n" << t.Screen() << "\nnot as at the start";
    return false;
  }
  // At 80x25 again: the first screen, also after the help dialog came and went.
  static void BackToTheFirstSize(testkit::TmuxSession& t, const std::string& first) {
    Resize(t, 80, 25);
    ASSERT_TRUE(WaitForScreen(t, first));
    t.Keys({"F1"});
    ASSERT_TRUE(t.WaitFor("This help"));
    t.Keys({"Escape"});
    ASSERT_TRUE(t.WaitFor("This help", true));
    ASSERT_TRUE(WaitForScreen(t, first));
  }
  // Waits until the screen has that many rows, the last the status line.
  static std::string WaitForRows(testkit::TmuxSession& t, size_t rows) {
    for (int i = 0; i < 1000; ++i) {
      std::string s = t.Screen();
      std::vector<std::string> lines = Lines(s);
      if (lines.size() == rows && lines.back().rfind(" Esc Quit", 0) == 0) return s;
      Pause();
    }
    ADD_FAILURE() << "no screen of " << rows << " rows:\n" << t.Screen();
    return "";
  }

  testkit::TempDir dir_;
};

// 80x25 to 70x22 and back, then to 100x30 and back, each time the whole
// screen drawn anew: after F1 and Esc it is the first start's screen, cell
// for cell and colour for colour. Ctrl-L repaints what another program
// scribbled over it.
TEST_F(GlimmerScreenTmuxTest, ShrinkingGrowingAndCtrlLKeepTheScreenWhole) {
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t));
  const std::string first = Settled(t);

  Resize(t, 70, 22);
  std::string small = WaitForRows(t, 22);
  std::vector<std::string> rows = Lines(small);
  ASSERT_EQ(rows.size(), 22u);
  // The top line at the new width, the frame's corner below it; the status
  // line once, on the last row.
  EXPECT_EQ(rows[0], " * Glimmer/DPMI v1.5" + std::string(22, ' ') + "(c) The Veldrim developers") << small;
  EXPECT_EQ(rows[1].rfind("\xE2\x95\x94", 0), 0u) << small;
  EXPECT_EQ(testkit::CountOf(small, " Esc Quit"), 1) << small;
  EXPECT_EQ(testkit::CountOf(small, "Glimmer/DPMI"), 1) << small;
  EXPECT_EQ(testkit::CountOf(small, "(c) The Veldrim developers"), 1) << small;

  ASSERT_NO_FATAL_FAILURE(BackToTheFirstSize(t, first));

  Resize(t, 100, 30);
  std::string large = WaitForRows(t, 30);
  EXPECT_EQ(testkit::CountOf(large, " Esc Quit"), 1) << large;
  EXPECT_EQ(testkit::CountOf(large, "Glimmer/DPMI"), 1) << large;
  ASSERT_NO_FATAL_FAILURE(BackToTheFirstSize(t, first));

  // Text written to the terminal behind Glimmer's back stays until Ctrl-L.
  std::string tty = t.Run({"display-message", "-p", "-t", "t", "#{pane_tty}"}).out;
  tty.erase(tty.find_last_not_of("\n") + 1);
  std::ofstream(tty) << "SCRIBBLE\x1b[12;20HMORE SCRIBBLE" << std::flush;
  ASSERT_TRUE(t.WaitFor("MORE SCRIBBLE"));
  t.Keys({"C-l"});
  ASSERT_TRUE(WaitForScreen(t, first));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

}  // namespace
