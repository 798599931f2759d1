// Glimmer in a real tmux at 80x25: the first screen over a base made by our
// builders, the list keys, the questions, leaving, and a second start from
// the caches.

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "base/queue_file.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {


// The row as the list shows it without dividers (the default display).
std::string Row(const std::string& name, const std::string& area, int kb, const std::string& rcv,
                const std::string& tot, const std::string& status, bool today) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " %-12s %-30s %7dk [%s/%s] %-12s  ", name.c_str(), area.c_str(), kb,
                rcv.c_str(), tot.c_str(), status.c_str());
  std::string row = buf;
  if (today) row[77] = '<';
  return row;
}

class GlimmerTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    home_ = dir_.path();
    e2e::MakeGlimmerHome(dir_, {"files"}, "DAYS2KEEP 14\r\n");
    Index("0001.J00", "READY.ZIP", "AREA.A", 2, 2, {2026, 12, 31, 10, 0, 0});
    Index("0002.J00", "PART.ZIP", "AREA.B", 1, 2, {2026, 12, 31, 9, 0, 0});
    Index("0003.J00", "OLD.ZIP", "AREA.C", 2, 2, {2026, 12, 28, 9, 0, 0});
    Index("0004.J00", "STALE.ZIP", "AREA.D", 1, 2, {2026, 12, 17, 9, 0, 0});
    // A decoded file with its queue file.
    testkit::WriteFile(dir_ / "files/DEC.ZIP", "zip");
    SetQueueDir(dir_ / "desc/");
    TIndexRecord dec("DEC.ZIP", "0005.J00", 5);
    dec.Area = "AREA.E";
    dec.TotalSections = 1;
    ASSERT_TRUE(WriteQueueFile(dec, dir_ / "files/DEC.ZIP", "", "ZIP", 3072));
    SetQueueDir("");
    Touch(dir_ / "desc/0005.Q00", {2026, 12, 30, 9, 0, 0});
  }

  void Touch(const std::string& path, const platform::DateTime& t) {
    ASSERT_EQ(platform::GetEnv()->SetFileTime(path, platform::PackDosTime(t)), platform::kDosOk);
  }
  void Index(const std::string& index, const std::string& name, const std::string& area,
             int present, int total, const platform::DateTime& time) {
    TIndexRecord r(name, index, 1);
    r.Area = area;
    r.MsgFrom = "Ann Poster";
    r.MsgTo = "All";
    r.MsgDate = "28 Dec 26  09:00:00";
    r.TotalSections = total;
    for (int n = 1; n <= present; ++n) r.AddSection("S", static_cast<uint16_t>(n), n == total, 0, 0, 0);
    r.TotalBytes = 10240;
    r.IsComplete();
    e2e::StoreIndexFile(dir_ / ("base/" + index), r);
    Touch(dir_ / ("base/" + index), time);
  }
  void Start(testkit::TmuxSession& t) {
    e2e::LaunchGlimmer(t, home_);
  }
  void CheckRows(testkit::TmuxSession& t) {
    ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));
    std::string s = t.Screen();
    for (const std::string& row :
         {Row("READY.ZIP", "AREA.A", 10, "002", "002", "Ready, today", true),
          Row("PART.ZIP", "AREA.B", 10, "001", "002", "0   day(s)", true),
          Row("OLD.ZIP", "AREA.C", 10, "002", "002", "Ready (3)", false),
          Row("STALE.ZIP", "AREA.D", 10, "001", "002", "14  day(s)", false)})
      EXPECT_NE(s.find(row), std::string::npos) << row << "\n" << s;
    // The decoded file: no sections of its own; its status is its age.
    EXPECT_NE(s.find(Row("DEC.ZIP", "AREA.E", 3, "000", "001", "", false).substr(0, 63)),
              std::string::npos) << s;
    EXPECT_NE(s.find(" * Glimmer/DPMI v1.5"), std::string::npos);
    EXPECT_NE(s.find("File         Area"), std::string::npos);
    EXPECT_NE(s.find("[0001/0005]"), std::string::npos);
    EXPECT_NE(s.find("[ ][Mode1]"), std::string::npos);
    EXPECT_NE(s.find("Ann Poster"), std::string::npos);
    EXPECT_NE(s.find(" Esc Quit  F2 Prms  F3 Peek"), std::string::npos);
    // Colours: the focused row on cyan, the purgeable one light red, the
    // decoded one light grey.
    std::string c = t.Screen(true);
    EXPECT_NE(c.find("\x1b[46m READY.ZIP"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[91mSTALE.ZIP"), std::string::npos) << c;
    EXPECT_NE(c.find("\x1b[37mDEC.ZIP"), std::string::npos) << c;
  }

  testkit::TempDir dir_;
  std::string home_;
};

TEST_F(GlimmerTmuxTest, FirstScreenKeysLeavingAndASecondStartFromTheCaches) {
  testkit::WriteFile(dir_ / "flags/_SPACE_.VLD", "");
  testkit::TmuxSession t;
  Start(t);
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Out of space flag detected!"));
  t.Keys({"y"});
  CheckRows(t);
  EXPECT_FALSE(testkit::Exists(dir_ / "flags/_SPACE_.VLD"));

  t.Keys({"Down"});
  EXPECT_TRUE(t.WaitFor("[0002/0005]"));
  t.Keys({"End"});
  EXPECT_TRUE(t.WaitFor("[0005/0005]"));
  t.Keys({"Home"});
  EXPECT_TRUE(t.WaitFor("[0001/0005]"));
  for (const char* mode : {"[ ][Mode2]", "[ ][Mode3]", "[ ][Mode4]", "[ ][Mode1]"}) {
    t.Keys({"Tab"});
    EXPECT_TRUE(t.WaitFor(mode));
  }
  t.Keys({"IC"});
  EXPECT_TRUE(t.WaitFor("Selected    1 file(s), total size is      10240 bytes"));
  EXPECT_TRUE(t.WaitFor("[0002/0005]"));
  t.Keys({"KP*"});
  EXPECT_TRUE(t.WaitFor("Selected    5 file(s)"));
  t.Keys({"KP-"});
  EXPECT_TRUE(t.WaitFor("Selected", true));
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
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
  std::string s = t.Screen();
  EXPECT_NE(s.find("Loading & checking extensions..."), std::string::npos) << s;
  EXPECT_NE(s.find("* VELDRIM/DPMI v1.5"), std::string::npos) << s;
  EXPECT_EQ(testkit::ReadFile(dir_ / "GLIMMER.STP").size(), 1253u);
  EXPECT_TRUE(testkit::Exists(dir_ / "uu_base.ndx"));
  EXPECT_TRUE(testkit::Exists(dir_ / "decoded.ndx"));

  // Again, from the caches and with the setup there: no box, the same rows.
  t.Text("clear");
  t.Keys({"Enter"});
  Start(t);
  CheckRows(t);
  EXPECT_EQ(t.Screen().find("Program misconfigured"), std::string::npos);
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

}  // namespace
