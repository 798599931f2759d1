// Glimmer in tmux looking into a base: the Options dialog after the
// misconfiguration box, viewing sections, the sections window with its
// repost request, and saving the setup.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

namespace fs = std::filesystem;

class GlimmerLookTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    home_ = dir_.path();
    e2e::MakeGlimmerHome(dir_, {"net"});
    testkit::WriteFile(dir_ / "akamatch.stp", "; mine\r\n2:* 2:5020/1\r\n");
    testkit::WriteFile(dir_ / "REQUEST.TPL", ";; not sent\r\nPlease repost @File@:\r\n@List@\r\n");
    Index("0001.J00", "BAR.ZIP", "AREA.A", {2}, 2);
    testkit::WriteFile(dir_ / "base/BAR00002.UUE", "section 2 of 2 of file BAR.ZIP\r\n");
    Index("0002.J00", "FOO.ZIP", "AREA.B", {1}, 0);
    testkit::WriteFile(dir_ / "base/FOO00001.UUE",
                       "section 1 of file FOO.ZIP\r\nhello words\r\nbegin 644 FOO.ZIP\r\nM" +
                           std::string(60, '!') + "\r\n");
  }
  void Index(const std::string& index, const std::string& name, const std::string& area,
             std::vector<int> sections, int total) {
    TIndexRecord r(name, index, 1);
    r.Area = area;
    r.MsgFrom = "Ann Poster";
    r.MsgTo = "All";
    r.MsgDate = "28 Dec 26  09:00:00";
    r.FromZone = 2;
    r.FromNet = 5030;
    r.FromNode = 7;
    r.TotalSections = total;
    for (int n : sections) {
      char file[16];
      std::snprintf(file, sizeof file, "%.3s%05d.UUE", name.c_str(), n);
      r.AddSection(file, static_cast<uint16_t>(n), n == total, 0, 0, 100);
    }
    r.TotalBytes = 100;
    r.IsComplete();
    e2e::StoreIndexFile(dir_ / ("base/" + index), r);
  }
  testkit::TempDir dir_;
  std::string home_;
};

TEST_F(GlimmerLookTmuxTest, OptionsViewSectionsRepostRequestAndSetup) {
  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, home_);
  ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
  ASSERT_TRUE(t.WaitFor("BAR.ZIP"));

  // BAR.ZIP lacks its first section.
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("unavailable. View section N2?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("section 2 of 2 of file BAR.ZIP"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("section 2 of 2 of file BAR.ZIP", true));

  // FOO.ZIP: section 1, its uu lines hidden and shown again with F2.
  t.Keys({"Down"});
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("hello words"));
  EXPECT_TRUE(t.WaitFor("M!!!!!!!!!!"));
  t.Keys({"F2"});
  EXPECT_TRUE(t.WaitFor("M!!!!!!!!!!", true));
  t.Keys({"F2"});
  EXPECT_TRUE(t.WaitFor("M!!!!!!!!!!"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("hello words", true));

  // The sections window: the row, the absent range, the setup and the request.
  t.Keys({"F4"});
  ASSERT_TRUE(t.WaitFor("1    FOO00001.UUE"));
  EXPECT_TRUE(t.WaitFor("No dupes"));
  EXPECT_TRUE(t.WaitFor("2-???"));
  t.Keys({"F2"});  // no netmail directory yet: the setup opens
  ASSERT_TRUE(t.WaitFor("Repost request setup"));
  t.Keys({"Tab"});
  t.Text(home_ + "net/");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Repost request setup", true));
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Request absent sections from sender"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Repost reqest successfully"));
  t.Keys({"Enter"});
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Sections", true));
  auto names = testkit::ListDir(home_ + "net/");
  ASSERT_EQ(names.size(), 1u);
  std::string msg = testkit::ReadFile(home_ + "net/" + names[0]);
  EXPECT_NE(msg.find("\x01INTL 2:5030/7 2:5020/1\r\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Please repost FOO.ZIP:\r\n2-???\r\n"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("not sent"), std::string::npos);

  // Shift-F9 saves the setup.
  t.Keys({"S-F9"});
  ASSERT_TRUE(t.WaitFor("Save current setup?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("Save current setup?", true));
  EXPECT_EQ(testkit::ReadFile(dir_ / "GLIMMER.STP").size(), 1253u);
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

TEST_F(GlimmerLookTmuxTest, SearchesDupesAreasSectionMovesAndTheEditor) {
  Index("0002.J00", "FOO.ZIP", "AREA.B", {1, 2}, 2);
  testkit::WriteFile(dir_ / "base/FOO00002.UUE", "second part\r\n");
  {
    // Section 1 came twice; the later copy is its dupe.
    platform::BufStream in(dir_ / "base/0002.J00", platform::OpenMode::kRead);
    auto r = TIndexRecord::Load(in);
    in.Close();
    ASSERT_TRUE(r);
    r->FindSection(1)->AddDupe("FOO00009.UUE", 1, false, 0, 0);
    e2e::StoreIndexFile(dir_ / "base/0002.J00", *r);
  }
  testkit::WriteFile(dir_ / "base/FOO00009.UUE", "the dupe\r\n");
  Index("0003.J00", "FOO.ZIP", "AREA.C", {7}, 9);  // the same name posted again
  // The editor: a script on PATH that notes its argument.
  fs::create_directory(dir_ / "bin");
  testkit::WriteFile(dir_ / "bin/edit", "#!/bin/sh\necho \"$1\" > " + home_ + "edited.txt\n");
  fs::permissions(dir_ / "bin/edit", fs::perms::owner_all);

  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, home_, "PATH=" + home_ + "bin:$PATH");
  ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));

  // F7 with a word of a message: the sub-list, and the word highlighted.
  t.Keys({"F7"});
  ASSERT_TRUE(t.WaitFor("Whole message text:"));
  t.Keys({"Tab"});
  t.Keys({"Tab"});
  t.Text("words");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Search: '*.*' at '*'"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("hello WORDS"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("hello WORDS", true));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Search: '", true));

  // Alt-F7 by file name: the two posts of FOO.ZIP.
  t.Keys({"M-F7"});
  ASSERT_TRUE(t.WaitFor("Check filter"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Dupes:"));
  std::string s = t.Screen();
  EXPECT_NE(s.find("FOO.ZIP      AREA.B"), std::string::npos) << s;
  EXPECT_NE(s.find("FOO.ZIP      AREA.C"), std::string::npos) << s;
  EXPECT_EQ(s.find("BAR.ZIP"), std::string::npos) << s;
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Dupes:", true));
  EXPECT_TRUE(t.WaitFor("[ ][Mode1]"));  // the comment mode is back

  // Space: the areas, then the files of the one chosen.
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("Select area:"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Area: AREA.A"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Area: AREA.A", true));

  // FOO.ZIP of AREA.B: its sections one after the other.
  t.Keys({"Down"});
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("hello words"));
  t.Keys({"C-Right"});
  ASSERT_TRUE(t.WaitFor("second part"));
  t.Keys({"C-Left"});
  ASSERT_TRUE(t.WaitFor("hello words"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("hello words", true));

  // The sections window: dupes of section 1, the editor, a complete file.
  t.Keys({"F4"});
  ASSERT_TRUE(t.WaitFor("1    FOO00001.UUE"));
  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor("FOO00009.UUE"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("FOO00009.UUE", true));
  t.Keys({"F4"});
  ASSERT_TRUE(t.WaitFor("1    FOO00001.UUE"));
  for (int i = 0; i < 100 && !testkit::Exists(dir_ / "edited.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testkit::ReadFile(dir_ / "edited.txt"), home_ + "base/FOO00001.UUE\n");
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("File already complete"));
  t.Keys({"Enter"});
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("No dupes", true));
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

}  // namespace
