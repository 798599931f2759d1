// Glimmer in a real tmux at 80x25 on a base that crashmail, scan and decode
// made: the first screen, the list keys, the questions, leaving, and a
// second start from the caches.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/glimmer_road.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

// The row as the list shows it without dividers (the default display).
std::string Row(const std::string& name, const std::string& area, long bytes,
                const std::string& counts, const std::string& status, bool today) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %-12s %-30s %7ldk [%s] %-12s  ", name.c_str(), area.c_str(),
                bytes / 1024, counts.c_str(), status.c_str());
  std::string row = buf;
  if (today) row[77] = '<';
  return row;
}

class GlimmerTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux", "crashmail", "crashwrite", "uuencode", "touch");
    ASSERT_NO_FATAL_FAILURE(road_.Build());
  }
  long Bytes(const std::string& name) { return road_.Bytes(name); }

  // One row per file in the order of their areas. A decoded record read
  // from its queue file is of age 0; from the cache it has the age of the
  // queue file's time.
  void CheckRows(testkit::TmuxSession& t, bool decodedFromCache) {
    ASSERT_TRUE(t.WaitFor("Base: " + road_.Base()));
    std::string s = t.Screen();
    size_t at = 0;
    for (const std::string& row :
         {Row("READY.ZIP", "A.FILES", Bytes("READY.ZIP"), "002/002", "Ready, today", true),
          Row("PART.ZIP", "B.FILES", Bytes("PART.ZIP"), "001/???", "0   day(s)", true),
          Row("OLD.LZH", "C.FILES", Bytes("OLD.LZH"), "002/002", "Ready (3)", false),
          Row("STALE.ARJ", "D.FILES", Bytes("STALE.ARJ"), "002/003", "14  day(s)", false),
          Row("DEC.ZIP", "E.FILES", Bytes("DEC.ZIP"), "000/001",
              decodedFromCache ? "1   day(s)" : "0   day(s)", !decodedFromCache)}) {
      size_t found = s.find(row, at);
      EXPECT_NE(found, std::string::npos) << "[" << row << "]\n" << s;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(s.find(" * Glimmer/DPMI v1.5"), 0u) << s;
    for (const char* text : {"File         Area                             Size   [Rcv/Tot] Status",
                             "[0001/0005]", "[ ][Mode1]", "[ READY.j00    Received    0 day(s) ago",
                             "Ivan Poster                    All      ",
                             " Esc Quit  F2 Prms  F3 Peek  F4 Sect  F6 Dec"})
      EXPECT_NE(s.find(text), std::string::npos) << text << "\n" << s;
    // The focused row on cyan; the name column in the colour of its state.
    std::string c = t.Screen(true);
    for (const char* coloured : {"\x1b[46m READY.ZIP", "\x1b[96m PART.ZIP", "\x1b[97mOLD.LZH",
                                 "\x1b[91mSTALE.ARJ", "\x1b[37mDEC.ZIP"})
      EXPECT_NE(c.find(coloured), std::string::npos) << coloured + 1 << "\n" << c;
  }

  e2e::GlimmerRoad road_;
};

TEST_F(GlimmerTmuxTest, FirstScreenKeysLeavingAndASecondStartFromTheCaches) {
  testkit::WriteFile(road_.Path("flags/_SPACE_.VLD"), "");
  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, road_.Dir());
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Out of space flag detected!"));
  t.Keys({"y"});
  ASSERT_NO_FATAL_FAILURE(CheckRows(t, false));
  EXPECT_FALSE(testkit::Exists(road_.Path("flags/_SPACE_.VLD")));

  // Moving: the counter and the panes follow the focus.
  t.Keys({"Down"});
  EXPECT_TRUE(t.WaitFor("[0002/0005]"));
  EXPECT_TRUE(t.WaitFor("[ PART.j00     Updated at 31/12/2026 09:00:00"));
  t.Keys({"Down"});
  t.Keys({"Down"});
  EXPECT_TRUE(t.WaitFor("[0004/0005]"));
  // The sender's escape sequence is drawn as glyphs: ESC as its arrow.
  EXPECT_TRUE(t.WaitFor("Evil \u2190[2J Poster"));
  EXPECT_TRUE(t.WaitFor("[ STALE.j00    Updated at 17/12/2026 09:00:00"));
  t.Keys({"NPage"});
  EXPECT_TRUE(t.WaitFor("[0005/0005]"));
  t.Keys({"Home"});
  EXPECT_TRUE(t.WaitFor("[0001/0005]"));
  t.Keys({"End"});
  EXPECT_TRUE(t.WaitFor("[ " + road_.Files() + "DEC.ZIP"));
  t.Keys({"Home"});
  EXPECT_TRUE(t.WaitFor("[ READY.j00"));
  for (const char* mode : {"[ ][Mode2]", "[ ][Mode3]", "[ ][Mode4]", "[ ][Mode1]"}) {
    t.Keys({"Tab"});
    EXPECT_TRUE(t.WaitFor(mode));
  }

  // Selecting: the mark, yellow, and the totals in the status pane.
  t.Keys({"IC"});
  char total[80];
  std::snprintf(total, sizeof total, "Selected    1 file(s), total size is %10ld bytes",
                Bytes("READY.ZIP"));
  EXPECT_TRUE(t.WaitFor(total));
  EXPECT_TRUE(t.WaitFor("[0002/0005]"));
  // The mark (10h) stands before the name column, which alone takes yellow.
  EXPECT_NE(t.Screen(true).find("\u25ba\x1b[93mREADY.ZIP"), std::string::npos) << t.Screen(true);
  t.Keys({"KP*"});
  EXPECT_TRUE(t.WaitFor("Selected    5 file(s)"));
  t.Keys({"KP-"});
  EXPECT_TRUE(t.WaitFor("Selected", true));

  // Help, about, and the exit question answered No and then Yes.
  t.Keys({"F1"});
  EXPECT_TRUE(t.WaitFor("Freezed by user"));
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitFor("Freezed by user", true));
  t.Keys({"M-Space"});
  EXPECT_TRUE(t.WaitFor("* Glimmer *"));
  t.Keys({"Enter"});
  EXPECT_TRUE(t.WaitFor("* Glimmer *", true));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"n"});
  EXPECT_TRUE(t.WaitFor("Exit viewer, are you sure?", true));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
  std::string s = t.Screen();
  // The lines before the full screen, on the normal screen; no EMS line.
  for (const char* line : {"* VELDRIM/DPMI v1.5 ", "\u25A0 Loading configuration file...\n",
                           "\u25A0 Loading & checking extensions...\n"})
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
  EXPECT_EQ(s.find("EMS"), std::string::npos) << s;
  // The closing line, on the normal screen, light green on blue.
  EXPECT_NE(t.Screen(true).find("\x1b[92m\x1b[44m* VELDRIM/DPMI v1.5"), std::string::npos)
      << t.Screen(true);
  EXPECT_EQ(testkit::ReadFile(road_.Path("GLIMMER.STP")).size(), 1253u);
  EXPECT_TRUE(testkit::Exists(road_.Path("uu_base.ndx")));
  EXPECT_TRUE(testkit::Exists(road_.Path("decoded.ndx")));

  // Again, from the caches and with the setup there: no box, the same rows.
  t.Text("clear");
  t.Keys({"Enter"});
  e2e::LaunchGlimmer(t, road_.Dir());
  ASSERT_NO_FATAL_FAILURE(CheckRows(t, true));
  EXPECT_EQ(t.Screen().find("Program misconfigured"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

}  // namespace
