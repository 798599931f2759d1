/*
 * Drives the look commands through a test program whose backend takes scripted keys and records
 * the rows drawn. A test fills the state with Add, opens a window over it with Show, queues the
 * keys and then starts the command, which reads them while its dialogs run. Afterwards it checks
 * the setup, the records and, through Shown, what appeared on the screen. The order matters:
 * records added after Show are not in the list, and keys must be queued before the call that needs
 * them.
 */
#include "viewer/look_commands.h"

#include <gtest/gtest.h>

#include "base/queue_file.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"
#include "tests/testkit/testkit.h"
#include "viewer/base_loading.h"
#include "viewer/busy_cursor.h"
#include "viewer/commands.h"
#include "viewer/file_viewer.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

// The program is the last member and so is destroyed first, before the state and the directory.
// The window has to go even earlier, in TearDown, while the desktop and the records it points to
// still exist.
class LookCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    ViewerConfig.UuePath = uue_.path();
    ViewerSetup.Filter = 0xFF;
    ViewerSetup.SortBy = kSortFileName;
    ViewerSetup.CmtMode = 0;
  }
  void TearDown() override {
    if (window_) {
      DeskTop->Remove(window_);
      delete window_;
    }
    testkit::ResetProgramState();
  }
  // Makes a record in memory but no files: a test that reads a section has to write it itself,
  // under names such as A.ZIP2.UUE for section 2 of A.ZIP. The returned pointer stays valid while
  // more records are added, since the state holds them by pointer.
  TIndexRecord* Add(const std::string& name, const std::string& area, std::vector<int> sections = {1}) {
    auto r = std::make_unique<TIndexRecord>(name, name + ".IDX", 1);
    r->Area = area;
    for (int n : sections) {
      std::string file = name + std::to_string(n) + ".UUE";
      r->AddSection(file, static_cast<uint16_t>(n), false, 0, 0, 0);
    }
    r->TotalSections = static_cast<int32_t>(sections.size());
    state_.records.push_back(std::move(r));
    return state_.records.back().get();
  }
  TBaseListBox* Show() {
    window_ = new TBaseListDialog(state_, "Base: ");
    auto* view = new TBaseCollection(false);
    view->Duplicates = true;
    view->Filter = ViewerSetup.Filter;
    view->SortBy = ViewerSetup.SortBy;
    InsertAll(*view, state_.records);
    TBaseListRec rec{view, 0};
    window_->SetData(&rec);
    DeskTop->Insert(window_);
    return window_->listBox;
  }
  // Through the window that dispatches the box's commands.
  void Command(TBaseListBox* box, uint16_t command) {
    TEvent e = TEvent::Command(command);
    box->owner->HandleEvent(e);
  }
  // Looks through the rows of the whole test so far, not just the present screen, so a text from
  // an earlier step still counts as shown.
  bool Shown(const std::string& text) {
    for (const std::string& row : p_.backend.history)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  testkit::TempDir uue_;
  TViewerState state_;
  TBaseListDialog* window_ = nullptr;
  TestProgram p_{ViewerStatusDefs()};
};

TEST_F(LookCommandsTest, SelectByMaskSelectsMatchingFiles) {
  TIndexRecord* zip = Add("A.ZIP", "R50.FILES");
  TIndexRecord* arj = Add("B.ARJ", "R50.FILES");
  TIndexRecord* other = Add("C.ZIP", "OTHER");
  TBaseListBox* box = Show();
  // Typed in lower case on purpose: the command has to compare without regard to case. B.ARJ fails
  // the file mask alone and C.ZIP the area mask alone, so both masks are proved to count.
  p_.backend.Type("*.zip");
  p_.backend.Key(kbTab);
  p_.backend.Type("r50*");
  p_.backend.Key(kbEnter);
  Command(box, cmSelectByMask);
  EXPECT_TRUE(zip->Selected);
  EXPECT_FALSE(arj->Selected);
  EXPECT_FALSE(other->Selected);
  EXPECT_EQ(state_.selection.count, 1);
  // The dialog keeps what was typed for the next use.
  EXPECT_EQ(state_.dialogs.selectFiles.FileMasks.Get(), "*.zip");
}

TEST_F(LookCommandsTest, OptionsStoreOnlyTheLowThirteenBits) {
  Add("A.ZIP", "R50");
  TBaseListBox* box = Show();
  // Bit 0 is set together with all bits from 13 up. The mask 0x1FFF keeps just bit 0, giving
  // 0x0001.
  ViewerSetup.Options = static_cast<int32_t>(0xFFFFE001u);
  p_.backend.Key(kbEnter);
  Command(box, cmOptions);
  EXPECT_EQ(ViewerSetup.Options, 0x0001);
}

TEST_F(LookCommandsTest, OptionsRestartTheMouseWithTheGraphicPointerAsChecked) {
  Add("A.ZIP", "R50");
  TBaseListBox* box = Show();
  ViewerSetup.Options = 0;
  StartMouse(false);
  // "Graphic mouse" checked, then cleared again, each with OK.
  for (bool graphic : {true, false}) {
    SCOPED_TRACE(graphic);
    // Taken anew in each round, as the check below expects exactly one more start per OK.
    const int starts = ViewerMouse().starts;
    p_.backend.Key(kbDown);
    p_.backend.Type(" ");
    p_.backend.Key(kbEnter);
    Command(box, cmOptions);
    EXPECT_EQ((ViewerSetup.Options & kOptGraphicMouse) != 0, graphic);
    EXPECT_TRUE(ViewerMouse().running);
    EXPECT_EQ(ViewerMouse().graphicPointer, graphic);
    EXPECT_EQ(ViewerMouse().starts, starts + 1);
  }
  // Cancel leaves the mouse as it is.
  const int starts = ViewerMouse().starts;
  p_.backend.Key(kbDown);
  p_.backend.Type(" ");
  p_.backend.Key(kbEsc);
  Command(box, cmOptions);
  EXPECT_FALSE(ViewerMouse().graphicPointer);
  EXPECT_EQ(ViewerMouse().starts, starts);
  EXPECT_TRUE(p_.backend.script.empty());
}

TEST_F(LookCommandsTest, SearchDupesNeedsABoxAndRestoresModes) {
  Add("A.ZIP", "R50", {1});
  Add("A.ZIP", "R51", {1, 2});
  Add("B.ZIP", "R50", {1});
  TBaseListBox* box = Show();
  // With no criterion stored, the first OK has nothing checked and must bring up the information
  // box. The modes below differ from those the search sets for itself, so a missing restore would
  // be noticed.
  ViewerSetup.DupeCriteria = 0;
  ViewerSetup.CmtMode = 1;
  ViewerSetup.SortBy = kSortArea;
  p_.backend.Key(kbEnter);  // no box: OK
  p_.backend.Key(kbEnter);  // the information box
  p_.backend.Type(" ");     // FileName on
  p_.backend.Key(kbEnter);
  p_.backend.Key(kbEsc);    // the "Dupes:" list
  Command(box, cmSearchDupes);
  EXPECT_TRUE(Shown("At least one option"));
  EXPECT_TRUE(Shown("Dupes:"));
  // The checked box is stored as bit 0x01. The two A.ZIP records differ in area and number of
  // sections, which don't matter as long as the name alone is checked.
  EXPECT_EQ(ViewerSetup.DupeCriteria, 1);
  EXPECT_EQ(ViewerSetup.CmtMode, 1);
  EXPECT_EQ(ViewerSetup.SortBy, kSortArea);
  EXPECT_EQ(state_.subListDepth, 0);
}

TEST_F(LookCommandsTest, SelectAreaComparesTagsExactly) {
  // Read as a mask, this tag would also match R50.FILES, so B.ZIP would slip into the sub-list.
  Add("A.ZIP", "R50.*");
  Add("B.ZIP", "R50.FILES");
  TBaseListBox* box = Show();
  p_.backend.Key(kbEnter);  // the first area, "R50.*"
  p_.backend.Key(kbEsc);
  Command(box, cmSelectArea);
  EXPECT_TRUE(Shown("Area: R50.*"));
  EXPECT_TRUE(Shown("A.ZIP"));
  // The sub-list showed one file only: B.ZIP's row appears in no frame of it.
  bool bInSubList = false, inSub = false;
  // Rows are in the order they were drawn. B.ZIP in the rows before the title belongs to the base
  // list and does not count.
  for (const std::string& row : p_.backend.history) {
    if (row.find("Area: R50.*") != std::string::npos) inSub = true;
    if (inSub && row.find("B.ZIP") != std::string::npos) bInSubList = true;
  }
  EXPECT_FALSE(bInSubList);
}

TEST_F(LookCommandsTest, SearchFilesMatchesWholeLongNamesAndHighlights) {
  Add("AVERYLONGNAMEOFAFILE.ZIP", "R50");
  Add("SHORT.ARJ", "R50");
  // The file holds the word in lower case while the search asks for upper case. Only this section
  // is written to disk.
  testkit::WriteFile(uue_ / "AVERYLONGNAMEOFAFILE.ZIP1.UUE", "hello needle here\r\n");
  TBaseListBox* box = Show();
  state_.searchHighlight.clear();
  // In the sub-list the searches are off: F7 and Alt-F7 open nothing.
  p_.backend.Key(kbF7);
  p_.backend.Key(kbAltF7);
  p_.backend.Key(kbEsc);
  SearchFiles(box, "*.ZIP", "*", "NEEDLE", 0);
  EXPECT_TRUE(Shown("Search: '*.ZIP' at '*'"));
  EXPECT_FALSE(Shown("Search files"));
  EXPECT_FALSE(Shown("Check filter"));
  EXPECT_TRUE(state_.searchHighlight.empty());
  EXPECT_EQ(state_.subListDepth, 0);
  // Closes the "not found" box of the next search. SHORT.ARJ passes the mask, but its section file
  // does not exist, so the text can't be found in it.
  p_.backend.Key(kbEnter);
  SearchFiles(box, "*.ARJ", "*", "NEEDLE", 0);
  EXPECT_TRUE(Shown("not found"));
}

TEST_F(LookCommandsTest, ViewItemWalksSections) {
  // Section 1 is missing, so the viewer has to ask before it starts with section 2.
  TIndexRecord* r = Add("A.ZIP", "R50", {2, 3});
  testkit::WriteFile(uue_ / "A.ZIP2.UUE", "second\r\n");
  testkit::WriteFile(uue_ / "A.ZIP3.UUE", "third\r\n");
  TBaseListBox* box = Show();
  p_.backend.Type("Y");                    // view section N2?
  p_.backend.Key(kbCtrlRight);             // to 3
  p_.backend.Key(kbCtrlRight);             // stays at 3
  p_.backend.Key(kbCtrlLeft);              // back to 2
  p_.backend.Key(kbEsc);
  ViewItem(box);
  EXPECT_TRUE(Shown("View section N2?"));
  EXPECT_TRUE(Shown("second"));
  EXPECT_TRUE(Shown("third"));
  // A record whose only section is 0 shows nothing and ends.
  r->Sections.clear();
  // No key is queued for this call, so it must end without opening anything: the highest number is
  // 0 and the search for a section starts at 1.
  r->AddSection("Z.UUE", 0, false, 0, 0, 0);
  ViewItem(box);
  SUCCEED();
}

TEST_F(LookCommandsTest, DisplayParamsSortAndFilterChangeTheRows) {
  Add("B.ZIP", "AREA.A");
  Add("A.ZIP", "AREA.B");
  ViewerSetup.SortBy = kSortArea;
  TBaseListBox* box = Show();
  // By area B.ZIP comes first, by name A.ZIP, so the first row tells which order is in force.
  ASSERT_EQ(box->List()->At(0)->FileName, "B.ZIP");
  p_.backend.Key(kbUp);  // "Name"
  p_.backend.Key(kbEnter);
  Command(box, cmDisplayParams);
  EXPECT_EQ(ViewerSetup.SortBy, kSortFileName);
  EXPECT_EQ(box->List()->At(0)->FileName, "A.ZIP");
  // Cancel stores nothing.
  p_.backend.Key(kbDown);
  // The key before it changed the dialog's copy of the order, which Esc drops.
  p_.backend.Key(kbEsc);
  Command(box, cmDisplayParams);
  EXPECT_EQ(ViewerSetup.SortBy, kSortFileName);
}

TEST_F(LookCommandsTest, ViewItemOfADecodedFileShowsItsDescription) {
  testkit::WriteFile(uue_ / "desc.txt", "A fine archive\r\nof many files\r\n");
  testkit::WriteFile(uue_ / "DEC.ZIP", "zip");
  // The queue directory is global, so the test sets it back at its end.
  SetQueueDir(uue_.path());
  TIndexRecord index("DEC.ZIP", "0005.J00", 5);
  ASSERT_TRUE(WriteQueueFile(index, uue_ / "DEC.ZIP", uue_ / "desc.txt", "ZIP", 3));
  // This fills the state's records in place of Add, with the decoded kind that ViewItem shows by
  // its description. It has to come before Show.
  LoadQueueFiles(state_.records, state_.checkLostLinks);
  ASSERT_EQ(state_.records.size(), 1u);
  TBaseListBox* box = Show();
  // Ends the description view; with any other result ViewItem would show the text again.
  p_.backend.Key(kbEsc);
  ViewItem(box);
  EXPECT_TRUE(Shown("A fine archive"));
  EXPECT_TRUE(Shown("of many files"));
  SetQueueDir("");
}

}  // namespace

namespace {

TEST_F(LookCommandsTest, DecodeToDialogKeepsTheDirectoryAndCancels) {
  // Two files of 35 KB together, a directory in mixed case and two option bits; Enter alone must
  // bring the directory and the bits back unchanged.
  TDecodeToRec rec{2, 35, "/srv/Fido/Out", 0x0003};
  p_.backend.Key(kbEnter);
  EXPECT_TRUE(RunDecodeToDialog(rec));
  EXPECT_EQ(rec.Dir, "/srv/Fido/Out");  // the case typed is kept
  EXPECT_EQ(rec.Options, 0x0003);
  EXPECT_TRUE(Shown("Decode to"));
  p_.backend.Key(kbEsc);
  EXPECT_FALSE(RunDecodeToDialog(rec));
}

}  // namespace
