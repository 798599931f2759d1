// Glimmer in tmux looking into a base: the Options dialog after the
// misconfiguration box, viewing sections, the sections window with its
// repost request, and saving the setup; on the base that crashmail, scan
// and decode made, the display parameters, selecting by mask, a decoded
// file's description, peeking from the file viewer and a request to an
// address that does not parse.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "tests/e2e/glimmer_road.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

namespace fs = std::filesystem;

class GlimmerLookTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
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
  ASSERT_NO_FATAL_FAILURE(e2e::SetNetmailPath(t, home_ + "net/"));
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

  // F9: Swap "view"&"peek" keys on; Shift-F9 saves the setup with it.
  t.Keys({"F9"});
  ASSERT_TRUE(t.WaitFor("Save options on exit"));
  for (int i = 0; i < 6; ++i) t.Keys({"Down"});
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("[X] Swap \"view\"&\"peek\" keys"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Save options on exit", true));
  EXPECT_TRUE(t.WaitFor("[S][Mode1]"));
  t.Keys({"S-F9"});
  ASSERT_TRUE(t.WaitFor("Save current setup?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("Save current setup?", true));
  std::string setup = testkit::ReadFile(dir_ / "GLIMMER.STP");
  EXPECT_EQ(setup.size(), 1253u);
  // Options, a long word after the mark, three bytes and four reserved:
  // the defaults 10A5h and 40h.
  EXPECT_EQ(setup.substr(11, 4), std::string("\xE5\x10\x00\x00", 4));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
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
  // The editor: a script on PATH that notes its arguments, named by
  // $EDITOR with an argument of its own.
  fs::create_directory(dir_ / "bin");
  e2e::WriteScript(dir_ / "bin/edit", "echo \"$@\" > " + home_ + "edited.tmp && mv " + home_ +
                                         "edited.tmp " + home_ + "edited.txt\n");

  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, home_, "VISUAL= EDITOR='edit --wait' PATH=" + home_ + "bin:$PATH");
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
  ASSERT_TRUE(e2e::WaitForFile(dir_ / "edited.txt"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "edited.txt"), "--wait " + home_ + "base/FOO00001.UUE\n");
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("File already complete"));
  t.Keys({"Enter"});
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("No dupes", true));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

class GlimmerRoadLookTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux", "crashmail", "crashwrite", "uuencode", "touch");
    ASSERT_NO_FATAL_FAILURE(road_.Build());
    home_ = road_.Dir();
    for (const char* sub : {"bin", "temp", "net"}) fs::create_directory(home_ + sub);
  }
  void Start(testkit::TmuxSession& t) {
    e2e::LaunchGlimmer(t, home_, "PAGER=readit.exe PATH=" + home_ + "bin:$PATH TEMP=" + home_ + "temp");
    ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
    ASSERT_TRUE(t.WaitFor("Base: " + road_.Base()));
  }

  e2e::GlimmerRoad road_;
  std::string home_;
};

TEST_F(GlimmerRoadLookTmuxTest, DecodedDescriptionSelectByMaskAndDisplayParameters) {
  // The message viewer run on a decoded file notes its argument.
  e2e::WriteScript(home_ + "bin/readit.exe",
                   "echo \"$1\" > " + home_ + "readit.tmp && mv " + home_ + "readit.tmp " + home_ +
                       "readit.args\n");
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t));

  // Enter on the decoded file: its description lines, as decode kept them
  // from the poster's message; Enter there opens the file itself.
  t.Keys({"End"});
  ASSERT_TRUE(t.WaitFor("[0005/0005]"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(e2e::kRoadDescription));
  EXPECT_TRUE(t.WaitFor("* Description of file " + road_.Files() + "DEC.ZIP (DEC.ZIP)"));
  EXPECT_TRUE(t.WaitFor("[uu-code of DEC.ZIP skipped]"));
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForFile(home_ + "readit.args"));
  EXPECT_EQ(testkit::ReadFile(home_ + "readit.args"), road_.Files() + "DEC.ZIP\n");
  ASSERT_TRUE(t.WaitFor(e2e::kRoadDescription));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor(e2e::kRoadDescription, true));

  // Gray + with "*.ZIP": the three ZIP files, decoded or not, are selected.
  t.Keys({"KP+"});
  ASSERT_TRUE(t.WaitFor("Select files"));
  t.Text("*.ZIP");
  t.Keys({"Enter"});
  char total[80];
  std::snprintf(total, sizeof total, "Selected    3 file(s), total size is %10ld bytes",
                road_.Bytes("READY.ZIP") + road_.Bytes("PART.ZIP") + road_.Bytes("DEC.ZIP"));
  ASSERT_TRUE(t.WaitFor(total));
  std::string s = t.Screen();
  for (const char* marked : {"\u25baREADY.ZIP", "\u25baPART.ZIP", " OLD.LZH", " STALE.ARJ", "\u25baDEC.ZIP"})
    EXPECT_NE(s.find(marked), std::string::npos) << marked << "\n" << s;
  t.Keys({"KP-"});
  ASSERT_TRUE(t.WaitFor("Selected", true));

  // F2: sorted by name, and the filter without decoded files.
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Display parameters"));
  t.Keys({"Up"});  // from Area to Name
  t.Keys({"Tab"});
  for (int i = 0; i < 4; ++i) t.Keys({"Down"});
  t.Keys({"Space"});  // Decoded file off
  EXPECT_TRUE(t.WaitFor("[ ] Decoded file"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Display parameters", true));
  ASSERT_TRUE(t.WaitFor("[0004/0004]"));  // the focus kept within the shorter list
  s = t.Screen();
  EXPECT_EQ(s.find("DEC.ZIP"), std::string::npos) << s;
  size_t at = 0;
  for (const char* name : {" OLD.LZH ", " PART.ZIP ", " READY.ZIP ", " STALE.ARJ "}) {
    size_t found = s.find(name, at);
    EXPECT_NE(found, std::string::npos) << name << " in name order\n" << s;
    if (found != std::string::npos) at = found;
  }
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

TEST_F(GlimmerRoadLookTmuxTest, EnterInTheViewerPeeksAndARequestToABadAddressWritesNothing) {
  // The viewer named for ZIP keeps a copy of what it was given.
  e2e::WriteScript(home_ + "bin/view.sh", "cp \"$1\" " + home_ + "view.tmp && mv " + home_ +
                                              "view.tmp " + home_ + "view.copy\n");
  testkit::WriteFile(home_ + "vcview.ext", "ZIP " + home_ + "bin/view.sh !.!\r\n");
  testkit::WriteFile(home_ + "akamatch.stp", "2:* 2:5020/100\r\n");
  testkit::WriteFile(home_ + "REQUEST.TPL", "Please repost @File@ from @Echo@:\r\n@List@\r\n");
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t));

  // Enter on READY.ZIP views its first section; Enter in the viewer peeks:
  // the built-in decoder gives the viewer the bytes sharutils encoded, and
  // the section is shown again.
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("section 1 of file READY.ZIP"));
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForFile(home_ + "view.copy"));
  EXPECT_TRUE(testkit::ReadFile(home_ + "view.copy") == road_.Data("READY.ZIP"));
  ASSERT_TRUE(t.WaitFor("section 1 of file READY.ZIP"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("section 1 of file READY.ZIP", true));

  // STALE.ARJ lacks section 2 of 3. The netmail directory is set first.
  for (int i = 0; i < 3; ++i) t.Keys({"Down"});
  ASSERT_TRUE(t.WaitFor("[0004/0005]"));
  t.Keys({"F4"});
  ASSERT_TRUE(t.WaitFor("1    " + road_.Record("STALE.ARJ")->Sections[0]->FileName));
  ASSERT_NO_FATAL_FAILURE(e2e::SetNetmailPath(t, home_ + "net/"));

  // The sender's address edited into text that is no address: the error
  // and no message.
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Request absent sections from sender"));
  EXPECT_TRUE(t.WaitFor("2:5020/1.0"));
  for (int i = 0; i < 3; ++i) t.Keys({"Tab"});
  t.Text("no address");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Incorrect address: no address"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Incorrect address", true));
  EXPECT_TRUE(testkit::ListDir(home_ + "net/").empty());

  // As the dialog offers it, the request goes to the address scan read
  // from the tossed mail.
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Request absent sections from sender"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Repost reqest successfully"));
  t.Keys({"Enter"});
  auto names = testkit::ListDir(home_ + "net/");
  ASSERT_EQ(names.size(), 1u);
  std::string msg = testkit::ReadFile(home_ + "net/" + names[0]);
  EXPECT_NE(msg.find("\x01INTL 2:5020/1 2:5020/100\r\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Please repost STALE.ARJ from D.FILES:\r\n2\r\n"), std::string::npos) << msg;
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Base: " + road_.Base()));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

}  // namespace
