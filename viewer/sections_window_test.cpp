/*
 * Drives the sections window through its real event loop and looks at the screen rows drawn and
 * the files left behind. The fixture prepares a record with gaps, an AKA match file, a template
 * and an empty netmail directory. Each window test queues its commands and keys first, then calls
 * Run, which ends when a queued Esc closes the window. The order of the queue therefore has to
 * match the order in which dialogs open.
 */
#include "viewer/sections_window.h"

#include <gtest/gtest.h>

#include "base/stored_msg.h"
#include "common/dates.h"
#include "platform/fault_env.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"
#include "tests/testkit/testkit.h"
#include "viewer/commands.h"
#include "viewer/glimmer.h"
#include "viewer/repost_request.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

// Packs a date the DOS way: years from 1980 in the top bits, seconds halved in the lowest five.
// 2026 is stored as 46 and 8 seconds as 4. The tests use even seconds, as an odd one would not
// come back.
int32_t Packed(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<int32_t>(((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2));
}

// 5000 / 1024 gives the 4k, and the dupe count is padded to 8 characters. A section number of 1234
// is cut to three digits so the columns after it don't shift.
TEST(SectionRowsTest, Texts) {
  TSectionRecord s("FOO00001.UUE", 1, Packed(2026, 12, 3, 7, 5, 8), 0, 5000);
  EXPECT_EQ(SectionRowText(s), "1    FOO00001.UUE  03/12/2026  07:05:08      4k  No dupes");
  s.AddDupe("FOO00009.UUE", 1, false, Packed(2026, 12, 4, 8, 0, 0), 0);
  EXPECT_EQ(SectionRowText(s), "1    FOO00001.UUE  03/12/2026  07:05:08      4k  1       ");
  TSectionRecord big("A.UUE", 1234, 0, 0, 0);
  EXPECT_EQ(SectionRowText(big).substr(0, 5), "123  ");
  EXPECT_EQ(DupeRowText(*s.Dupes[0]), "1    FOO00009.UUE  04/12/2026  08:00:00 ");
}

class SectionsWindowTest : public ::testing::Test {
 protected:
  SectionsWindowTest() {
    env_.SetClock({2026, 12, 31, 15, 30, 5});
    previous_ = platform::SetEnv(&env_);
    testkit::ResetProgramState();
    ViewerConfig.UuePath = uue_.path();
    state_.akaMatchPath = dir_ / "akamatch.stp";
    testkit::WriteFile(state_.akaMatchPath, "2:* 2:5020/1\r\n");
    testkit::WriteFile(dir_ / "REQUEST.TPL", "Please repost @File@:\r\nlost @List@ text\r\n");
    ViewerSetup.TemplateFile = dir_ / "REQUEST.TPL";
    ViewerSetup.NetmailPath = net_.path();
    // With 4 the request dialog is shown first; a test below sets 0 to go without it.
    ViewerSetup.Confirmations = 4;
    record_ = TIndexRecord("FOO.ZIP", "FOO.IDX", 0);
    record_.MsgFrom = "Sender";
    record_.FromZone = 2;
    record_.FromNet = 5030;
    record_.FromNode = 7;
    record_.AddSection("FOO1.UUE", 1, false, 0, 0, 100);
    record_.AddSection("FOO2.UUE", 2, false, 0, 0, 100);
    record_.AddSection("FOO5.UUE", 5, false, 0, 0, 100);
  }
  ~SectionsWindowTest() override {
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }
  // The record handed to SetData points to absent and to the fixture's sections, so both must live
  // until ExecView returns.
  void Run(const std::vector<std::string>& absent) {
    TSectionsWindowRec rec{{&record_.Sections, 0}, {&absent, 0}};
    auto* w = new TSectionsWindow(state_, &record_);
    w->SetData(&rec);
    DeskTop->ExecView(w);
    delete w;
  }
  // Searches the rows drawn since the history was last cleared, so a box that has closed again is
  // still found.
  bool Shown(const std::string& text) {
    for (const std::string& row : p_.backend.history)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  platform::FaultEnv env_{platform::HostEnv()};
  platform::Env* previous_;
  TViewerState state_;
  testkit::TempDir dir_, uue_, net_;
  TIndexRecord record_;
  TestProgram p_;
};

TEST_F(SectionsWindowTest, RowsAbsentRangesAndARequest) {
  p_.backend.Push(TEvent::Command(cmRepostRequest));
  p_.backend.Key(kbEnter);  // "Generate request"
  p_.backend.Key(kbEnter);  // the information box
  p_.backend.Key(kbEsc);
  Run(AbsentRanges(record_));
  EXPECT_TRUE(Shown("1    FOO1.UUE"));
  EXPECT_TRUE(Shown("No dupes"));
  EXPECT_TRUE(Shown("3-4"));
  EXPECT_TRUE(Shown("6-???"));
  EXPECT_TRUE(Shown("Request absent sections from sender"));
  EXPECT_TRUE(Shown("Repost reqest successfully"));
  auto names = testkit::ListDir(net_.path());
  ASSERT_EQ(names.size(), 1u);
  std::string msg = testkit::ReadFile(net_ / names[0]);
  EXPECT_NE(msg.find("\x01INTL 2:5030/7 2:5020/1\r\n"), std::string::npos);
  // "lost" and "text" are gone because a template line with @List@ is replaced as a whole.
  EXPECT_NE(msg.find("Please repost FOO.ZIP:\r\n3-4, 6-???\r\n"), std::string::npos);
  EXPECT_EQ(msg.find("FLAGS DIR"), std::string::npos);  // "Direct" starts cleared
}

// Calls the request flow without a window, so a single key is enough: the one that closes the
// information box.
TEST_F(SectionsWindowTest, WithoutTheConfirmationTheRequestGoesAtOnce) {
  ViewerSetup.Confirmations = 0;
  p_.backend.Key(kbEnter);  // the information box
  RepostRequest(state_.akaMatchPath, record_, AbsentRanges(record_));
  EXPECT_FALSE(Shown("Request absent sections from sender"));
  EXPECT_TRUE(Shown("Repost reqest successfully"));
  auto names = testkit::ListDir(net_.path());
  ASSERT_EQ(names.size(), 1u);
  std::string msg = testkit::ReadFile(net_ / names[0]);
  ASSERT_GT(msg.size(), kMsgHeaderSize);
  // The length is given because a plain literal would end at the zero byte, and the zero is part
  // of the check.
  EXPECT_EQ(msg.substr(0, 6), std::string("SysOp\0", 6));
  EXPECT_EQ(msg.substr(36, 7), std::string("Sender\0", 7));
  EXPECT_EQ(msg.substr(72, 26), std::string("Repost request of FOO.ZIP\0", 26));
  // 385 is 0x0181, stored low byte first at offset 186 of the header.
  EXPECT_EQ(msg.substr(186, 2), "\x81\x01");  // Attribute 385
  EXPECT_EQ(msg.find("FLAGS DIR"), std::string::npos);
}

// An empty range list stops the request with a box, which Enter closes; Esc then leaves the
// window.
TEST_F(SectionsWindowTest, CompleteFileAndMissingSetup) {
  p_.backend.Push(TEvent::Command(cmRepostRequest));
  p_.backend.Key(kbEnter);
  p_.backend.Key(kbEsc);
  Run({});
  EXPECT_TRUE(Shown("File already complete"));
  // No netmail directory: the setup opens instead.
  ViewerSetup.NetmailPath.clear();
  p_.backend.history.clear();
  p_.backend.Push(TEvent::Command(cmRepostRequest));
  // The first Esc leaves the setup, the second the window.
  p_.backend.Key(kbEsc);
  p_.backend.Key(kbEsc);
  Run({"3"});
  EXPECT_TRUE(Shown("Repost request setup"));
  EXPECT_TRUE(testkit::ListDir(net_.path()).empty());
}

// The sender is in zone 2, so a file with only "1:*" has no match and the request ends in an error
// box.
TEST_F(SectionsWindowTest, NoAkaMatchAndMissingTemplate) {
  testkit::WriteFile(state_.akaMatchPath, "1:* 1:1/1\r\n");
  p_.backend.Push(TEvent::Command(cmRepostRequest));
  p_.backend.Key(kbEnter);
  p_.backend.Key(kbEsc);
  Run({"3"});
  EXPECT_TRUE(Shown("AKA match error"));
  // The third word names a template for this match and takes precedence over the one in the setup,
  // which does exist.
  testkit::WriteFile(state_.akaMatchPath, "2:* 2:5020/1 " + (dir_ / "NONE.TPL") + "\r\n");
  p_.backend.history.clear();
  p_.backend.Push(TEvent::Command(cmRepostRequest));
  p_.backend.Key(kbEnter);  // the error box
  p_.backend.Key(kbEsc);    // the setup that follows
  p_.backend.Key(kbEsc);
  Run({"3"});
  EXPECT_TRUE(Shown("not found."));
  EXPECT_TRUE(Shown("Repost request setup"));
  EXPECT_TRUE(testkit::ListDir(net_.path()).empty());
}

TEST_F(SectionsWindowTest, SetupSavesFieldsAndTheAkaFile) {
  // The keys wait until RepostSetup opens and then go to the field with the focus, the user name.
  // It already holds 50 characters, so the X finds no room and the name stays whole.
  p_.backend.Key(kbEnd);
  p_.backend.Type("X");
  p_.backend.Key(kbEnter);  // Save is the default button
  ViewerSetup.UserName = std::string(50, 'u');
  ViewerSetup.TemplateFile = "MY.TPL";
  RepostSetup(state_.akaMatchPath);
  EXPECT_EQ(ViewerSetup.UserName, std::string(50, 'u'));  // full length kept
  // A bare template name is stored with the program's directory in front.
  EXPECT_EQ(ViewerSetup.TemplateFile, platform::GetEnv()->ProgramDir() + "MY.TPL");
  EXPECT_EQ(testkit::ReadFile(state_.akaMatchPath), "2:* 2:5020/1\r\n");
  // A file longer than the memo is never cut by Save.
  std::string longFile(600, 'x');
  // 600 characters are more than the memo takes, so Save has to leave the file alone instead of
  // writing back a shortened text.
  testkit::WriteFile(state_.akaMatchPath, longFile);
  p_.backend.Key(kbEnter);
  RepostSetup(state_.akaMatchPath);
  EXPECT_EQ(testkit::ReadFile(state_.akaMatchPath), longFile);
}

TEST_F(SectionsWindowTest, DupesCommandFollowsTheFocusedSection) {
  record_.Sections[1]->AddDupe("DUP2.UUE", 2, false, 0, 0);
  testkit::WriteFile(uue_ / "DUP2.UUE", "the dupe text\r\n");
  // Moves the focus from section 1 to section 2, the one with a dupe; the dupes command is enabled
  // only there.
  p_.backend.Key(kbDown);
  p_.backend.Push(TEvent::Command(cmSectionDupes));
  p_.backend.Push(TEvent::Command(cmViewDupe));
  p_.backend.Key(kbEsc);  // the viewer
  p_.backend.Key(kbEsc);  // the dupes dialog
  p_.backend.Key(kbEsc);
  Run({"3-4"});
  EXPECT_TRUE(Shown("Dupes"));
  EXPECT_TRUE(Shown("the dupe text"));
}

TEST_F(SectionsWindowTest, EraseSectionListTakesDupesToo) {
  for (const char* n : {"FOO1.UUE", "FOO2.UUE", "FOO5.UUE", "D.UUE"}) testkit::WriteFile(uue_ / n, "x");
  testkit::WriteFile(uue_ / "OTHER.UUE", "x");
  record_.Sections[0]->AddDupe("D.UUE", 1, false, 0, 0);
  // Files are looked up in UuePath by the names in the records. D.UUE goes because it is a dupe of
  // the first section; OTHER.UUE belongs to no record and stays.
  EraseSectionList(record_.Sections);
  EXPECT_EQ(testkit::ListDir(uue_.path()), std::vector<std::string>{"OTHER.UUE"});
  EXPECT_EQ(record_.Sections.size(), 3u);  // the records stay
}

}  // namespace
