/*
 * Tests the list window in two ways: the row and help-context functions directly, and the window
 * through a test program whose screen text and attributes can be read back. Records are put into
 * state_.records, Show builds a window over them, and events or commands are then sent to its list
 * box. The fixture resets the global program state around each test, because the viewer settings
 * are globals. Tests that open a window destroy it themselves.
 */
#include "viewer/base_list.h"
#include "viewer/base_list_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/queue_file.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"
#include "viewer/base_loading.h"
#include "viewer/commands.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

// A record of sections 1..present of total, age in days.
std::unique_ptr<TIndexRecord> Record(const std::string& name, int present, int total, int age) {
  // Sections are numbered from 1, and the size is set after they are added, so it is the same for
  // every record: 4100 bytes, shown as 4k. With 0 of 0 sections the record counts as complete.
  auto r = std::make_unique<TIndexRecord>(name, "0001.J00", 1);
  r->Area = "R50.FILES";
  r->TotalSections = total;
  for (int n = 1; n <= present; ++n) r->AddSection("S", static_cast<uint16_t>(n), false, 0, 0, 0);
  r->TotalBytes = 4100;
  r->CacheAge = static_cast<uint16_t>(age);
  r->Complete = present == total;
  return r;
}

std::string Pad(std::string s, size_t w) {
  // Also cuts a string that is longer than w.
  s.resize(w, ' ');
  return s;
}

class BaseListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings below are globals, so the reset comes first and the values of this fixture go
    // on top of it.
    testkit::ResetProgramState();
    ViewerSetup.Filter = 0xFF;
    ViewerSetup.SortBy = kSortFileName;
    ViewerSetup.DisplayOptions = kDisplayIndexHighlight | kDisplayListDividers;
    ViewerSetup.CmtMode = 0;
  }
  void TearDown() override {
    testkit::ResetProgramState();
  }
  // The window over the state's records, on the desktop (not modal).
  TBaseListDialog* Show() {
    // The view is handed over to the window through SetData and does not own the records, which
    // stay in state_. The returned window belongs to the desktop, and the tests end it with
    // DeskTop->Destroy.
    auto* w = new TBaseListDialog(state_, "Base: /srv/base/");
    auto* view = new TBaseCollection(false);
    view->Duplicates = true;
    view->Filter = ViewerSetup.Filter;
    InsertAll(*view, state_.records);
    TBaseListRec rec{view, 0};
    w->SetData(&rec);
    DeskTop->Insert(w);
    p_.app->Redraw();
    return w;
  }
  // Screen row of list item i (the desktop starts at row 1, the list at
  // row 2 of the window).
  static int RowOf(int i) { return 3 + i; }

  TestProgram p_;
  TViewerState state_;
};

TEST_F(BaseListTest, RowTextsAndStates) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TIndexRecord>()> make;
    int32_t days2Keep;
    uint8_t cmtMode;
    std::string text;  // the row, or its part from column 1 when shorter
    uint8_t state;
  };
  auto decoded = [] {
    TIndexRecord index("ARC.ZIP", "0001.J00", 1);
    // No sections are added, so the record is 0 of 5 and takes the day-count text, though its
    // state must come out as decoded.
    index.TotalSections = 5;
    auto d = std::make_unique<TDecodedRecord>(index, "/srv/files/ARC.ZIP");
    d->Complete = 1;
    d->CacheAge = 4;
    return std::unique_ptr<TIndexRecord>(std::move(d));
  };
  // Most cases change one property of a complete or incomplete record; those that combine two,
  // such as frozen with dupe, fix which one wins.
  const Case cases[] = {
      {"3 of 5 today: light cyan whatever Days2Keep",
       [] { return Record("FILE.ZIP", 3, 5, 0); }, 0, 0,
       " FILE.ZIP    \xB3R50.FILES                     \xB3      4k [003/005] 0   day(s)  \xB3<",
       kRowTodaysIncomplete},
      {"incomplete at Days2Keep is purgeable", [] { return Record("F", 1, 2, 14); }, 14, 0,
       "k [001/002] 14  day(s)  \xB3 ", kRowPurgeable},
      {"one day younger is only incomplete", [] { return Record("F", 1, 2, 13); }, 14, 0,
       "k [001/002] 13  day(s)  \xB3 ", kRowIncomplete},
      {"error level", [] {
         auto r = Record("F", 2, 2, 1);
         r->ErrorLevel = 5;
         return r;
       }, 14, 0, "k [002/002] Error #5    \xB3 ", kRowError},
      {"ready, 3 days", [] { return Record("F", 2, 2, 3); }, 14, 0, "k [002/002] Ready (3)   \xB3 ",
       kRowReady},
      {"ready today", [] { return Record("F", 2, 2, 0); }, 14, 0, "k [002/002] Ready, today\xB3<",
       kRowReady},
      {"frozen wins over incomplete and dupe", [] {
         // One of two sections, frozen and a dupe at once: three cases of the status chain fit,
         // and the first must win.
         auto r = Record("F", 1, 2, 1);
         r->Frozen = 1;
         r->Dupe = 1;
         return r;
       }, 14, 0, "k [001/002] Freezed     \xB3 ", kRowFrozen},
      {"dupe moved", [] {
         auto r = Record("F", 2, 2, 1);
         r->Dupe = 1;
         r->DupeMoved = 1;
         return r;
       }, 14, 0, "k [002/002] Dupe, moved \xB3 ", kRowDupe},
      {"dupe ignored, cut to its column", [] {
         auto r = Record("F", 2, 2, 1);
         r->Dupe = 1;
         return r;
       }, 14, 0, "k [002/002] Dupe, ignore\xB3 ", kRowDupe},
      {"decoded: light grey, 000 received, its age", decoded, 14, 0,
       "k [000/005] 4   day(s)  \xB3 ", kRowDecoded},
      {"no total", [] { return Record("F", 0, 0, 1); }, 14, 0, "k [000/???] Ready (1)   \xB3 ",
       kRowReady},
      {"a total of 1234 shows 123", [] { return Record("F", 1, 1234, 1); }, 14, 0,
       "k [001/123] 1   day(s)  \xB3 ", kRowIncomplete},
      {"selected: 10h first, yellow", [] {
         auto r = Record("SEL.ZIP", 2, 2, 1);
         r->Selected = 1;
         return r;
       }, 14, 0, "\x10SEL.ZIP     \xB3", kRowSelected},
      {"comment mode 1 with the comment mark", [] {
         auto r = Record("LONGFILENAME.ZIP", 2, 2, 1);
         r->Comment = "note";
         r->CommentFlag = 1;
         return r;
       }, 14, 1, " LONGFILENAME\xB3note" + std::string(58, ' ') + "\xB3!", kRowReady},
      {"comment mode 2, today's mark over the comment mark", [] {
         // Age 0 and a comment mark compete for the last column, and the mark for today has to
         // win.
         auto r = Record("F", 2, 2, 0);
         r->Comment = "c";
         r->CommentFlag = 1;
         return r;
       }, 14, 2,
       " F           \xB3R50.FILES           \xB3" "c" + std::string(40, ' ') + "\xB3<", kRowReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = c.make();
    TBaseRow row = BaseRowText(*r, c.cmtMode, c.days2Keep);
    // Every layout has to fill exactly 78 columns, whatever its fields hold.
    EXPECT_EQ(row.text.size(), 78u);
    // A text that is full length, or starts with the blank or the selection mark of column 0, is
    // compared with the start of the row. Any other, such as one starting with k, is compared with
    // its end.
    if (c.text.size() == 78 || c.text[0] == ' ' || c.text[0] == '\x10')
      EXPECT_EQ(row.text.substr(0, c.text.size()), c.text);
    else
      EXPECT_EQ(row.text.substr(78 - c.text.size()), c.text);
    EXPECT_EQ(row.state, c.state);
  }
}

TEST_F(BaseListTest, ColoursOnTheScreenByDisplayOptions) {
  state_.records.push_back(Record("A.ZIP", 2, 2, 3));  // ready: white
  // Age 30 is past the Days2Keep of 14 set below, so this incomplete record is purgeable.
  state_.records.push_back(Record("B.ZIP", 1, 2, 30));  // purgeable: light red
  state_.records.back()->MsgFrom = "Evil \x1B[2J";
  ViewerConfig.Days2Keep = 14;
  struct Case {
    int32_t display;
    // The focused row is the state colour plus 0x20: 0x1F gives 0x3F, and the plain 0x1B gives
    // 0x3B when highlighting is off.
    uint8_t focusedName, otherName, otherArea;  // attributes
    bool dividers;
  };
  const Case cases[] = {
      {kDisplayIndexHighlight | kDisplayListDividers, 0x3F, 0x1C, 0x1B, true},
      {kDisplayIndexHighlight | kDisplayColoredComment, 0x3F, 0x1C, 0x1C, false},
      {kDisplayListDividers, 0x3B, 0x1B, 0x1B, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    ViewerSetup.DisplayOptions = c.display;
    // Each case gets a new window, drawn with the options just set.
    TBaseListDialog* w = Show();
    // Screen column 2 is the first letter of the file name and column 20 lies in the area, so the
    // pair tells a coloured name from a coloured row.
    EXPECT_EQ(p_.AttrAt(2, RowOf(0)), c.focusedName);
    EXPECT_EQ(p_.AttrAt(20, RowOf(0)), c.focusedName);  // the whole focused row
    EXPECT_EQ(p_.AttrAt(2, RowOf(1)), c.otherName);
    EXPECT_EQ(p_.AttrAt(20, RowOf(1)), c.otherArea);
    // The list starts at screen column 1 with the selection mark, the name takes 2 to 13, and the
    // first divider falls on 14.
    EXPECT_EQ(p_.Row(RowOf(1))[14] == '\xB3', c.dividers);
    // The header keeps its text either way.
    EXPECT_NE(p_.Row(2).find("File         Area"), std::string::npos);
    // Blank rows below the last item in the normal colour.
    EXPECT_EQ(p_.AttrAt(2, RowOf(2)), ListNormalColor(c.display));
    // The From/To pane of the focused file, then of the other: a control
    // byte from mail is a glyph on the screen, never a sequence.
    EXPECT_EQ(p_.Row(22).substr(1, 30), Pad("", 30));
    // Moves to the second record, the one whose sender holds an escape byte.
    w->listBox->FocusItemNum(1);
    p_.app->Redraw();
    EXPECT_EQ(p_.Row(22).substr(1, 14), "Evil \x1B[2J     ");
    DeskTop->Destroy(w);
  }
}

TEST_F(BaseListTest, PanesShowPositionModeAndFocusedFile) {
  ViewerSetup.Options |= kOptSwapViewPeek;
  state_.records.push_back(Record("A.ZIP", 2, 2, 3));
  state_.records.back()->IndexName = "0001.J00";
  state_.records.push_back(Record("B.ZIP", 1, 2, 3));
  state_.records.back()->IndexName = "0002.J00";
  // In the order of CacheTime: year, month, day, hour, minute, second.
  const uint16_t t[6] = {2026, 12, 28, 9, 30, 4};
  std::copy(t, t + 6, state_.records.back()->CacheTime);
  TBaseListDialog* w = Show();
  std::string bottom = p_.Row(23);
  EXPECT_EQ(bottom.substr(2, 11), "[0001/0002]");
  EXPECT_EQ(p_.Row(1).substr(68, 10), "[S][Mode1]");
  EXPECT_EQ(bottom.substr(14, 62),
            std::string("[ 0001.J00     Received    3 day(s) ago...                   ]").substr(0, 62));
  w->listBox->FocusItemNum(1);
  // Sent by hand so that the panes are sure to show the new focus before the screen is read.
  Message(DeskTop, evBroadcast, cmUpdatePanes, nullptr);
  bottom = p_.Row(23);
  EXPECT_EQ(bottom.substr(2, 11), "[0002/0002]");
  EXPECT_EQ(bottom.substr(14, 62),
            std::string("[ 0002.J00     Updated at 28/12/2026 09:30:04                ]").substr(0, 62));
  // A selection: its totals, and no From/To line.
  Message(w->listBox, evCommand, cmToggleNext, nullptr);
  // The focus was already on the last of two rows, so the command toggles that row and stays on
  // it, as the colours below confirm.
  EXPECT_EQ(state_.selection.count, 1);
  EXPECT_EQ(state_.selection.bytes, 4100);
  EXPECT_EQ(p_.Row(23).substr(14, 62),
            std::string("[       Selected    1 file(s), total size is       4100 bytes      ]").substr(0, 62));
  EXPECT_EQ(p_.AttrAt(2, RowOf(0)), 0x1F);  // neither selected nor focused: ready, white
  // The selected colour 0x1E plus 0x20 for the focus.
  EXPECT_EQ(p_.AttrAt(2, RowOf(1)), 0x3E);  // selected and focused: yellow on cyan
  // Tab runs the comment modes round.
  for (int mode : {2, 3, 4, 1}) {
    Message(w->listBox, evCommand, cmCommentMode, nullptr);
    EXPECT_EQ(p_.Row(1).substr(68, 10), "[S][Mode" + std::to_string(mode) + "]");
  }
  Message(w->listBox, evCommand, cmSelectAll, nullptr);
  // The command marks both records, and the second one was selected already, so the total is 2 and
  // not 3.
  EXPECT_EQ(state_.selection.count, 2);
  Message(w->listBox, evCommand, cmUnselectAll, nullptr);
  EXPECT_EQ(state_.selection.count, 0);
  DeskTop->Destroy(w);
}

TEST_F(BaseListTest, EmptyListDisablesItemCommands) {
  TBaseListDialog* w = Show();
  // A default event is not a command, which is enough to make the box set its command states
  // before doing anything else.
  TEvent e;
  w->listBox->HandleEvent(e);
  EXPECT_FALSE(TView::CommandEnabled(cmToggleNext));
  EXPECT_FALSE(TView::CommandEnabled(cmView));
  // The comment mode does not depend on a row, so it stays available on an empty list.
  EXPECT_TRUE(TView::CommandEnabled(cmCommentMode));
  std::string bottom = p_.Row(23);
  // The position counts from 1 even with nothing to point at.
  EXPECT_EQ(bottom.substr(2, 11), "[0001/0000]");
  EXPECT_EQ(bottom.substr(14, 62), "[" + std::string(60, ' ') + "]");
  DeskTop->Destroy(w);
  // A sub-list keeps its searches off.
  state_.records.push_back(Record("A.ZIP", 2, 2, 3));
  w = Show();
  // The depth lives in the shared state, so setting it is enough to make the same window behave as
  // a sub-list.
  state_.subListDepth = 1;
  w->listBox->HandleEvent(e);
  EXPECT_TRUE(TView::CommandEnabled(cmToggleNext));
  EXPECT_FALSE(TView::CommandEnabled(cmSearchFiles));
  state_.subListDepth = 0;
  DeskTop->Destroy(w);
}

TEST_F(BaseListTest, RebuildKeepsTheFocusInsideTheNewList) {
  for (const char* n : {"A", "B", "C", "D", "E"}) state_.records.push_back(Record(n, 2, 2, 3));
  // Only B is frozen, so the filter below leaves a single row.
  state_.records[1]->Frozen = 1;
  TBaseListDialog* w = Show();
  w->listBox->FocusItemNum(4);
  ViewerSetup.Filter = kShowFrozen;
  RebuildBaseView(w);
  EXPECT_EQ(w->listBox->List()->Count(), 1u);
  // The focus was on row 4, past the end of the new list, and is pulled back to 0.
  EXPECT_EQ(w->listBox->focused, 0);
  ViewerSetup.Filter = 0xFF;
  // Reverses the sorting, so E comes first; the focus keeps its row number and not its record.
  ViewerSetup.Direction = 1;
  w->listBox->FocusItemNum(0);
  RebuildBaseView(w);
  EXPECT_EQ(w->listBox->List()->Count(), 5u);
  EXPECT_EQ(w->listBox->FocusedRecord()->FileName, "E");
  // A filter with no bits set admits none of the records: the focus stays at 0 and there is no
  // focused record.
  ViewerSetup.Filter = 0;
  RebuildBaseView(w);
  EXPECT_EQ(w->listBox->focused, 0);
  EXPECT_EQ(w->listBox->FocusedRecord(), nullptr);
  DeskTop->Destroy(w);
}

TEST_F(BaseListTest, MouseFocusesTogglesAndViews) {
  state_.records.push_back(Record("A.ZIP", 2, 2, 3));
  state_.records.push_back(Record("B.ZIP", 2, 2, 3));
  TBaseListDialog* w = Show();
  // The click falls on the second row while the first has the focus, so the checks show that the
  // focus moves before the toggle.
  TEvent right = TEvent::Mouse(evMouseDown, {5, RowOf(1)}, mbRightButton);
  w->listBox->HandleEvent(right);
  EXPECT_EQ(right.what, evNothing);
  EXPECT_EQ(w->listBox->focused, 1);
  EXPECT_EQ(state_.selection.count, 1);
  // Column 1 of the screen is the selection mark of the row.
  EXPECT_EQ(p_.Row(RowOf(1))[1], '\x10');
  // A double click asks for the view command (peek with the keys swapped).
  for (bool swapped : {false, true}) {
    if (swapped) ViewerSetup.Options |= kOptSwapViewPeek;
    TEvent dbl = TEvent::Mouse(evMouseDown, {5, RowOf(0)}, mbLeftButton, true);
    w->listBox->HandleEvent(dbl);
    EXPECT_EQ(w->listBox->focused, 0);
    // The box queues the command rather than running it, so it has to be fetched from the program
    // as the next event.
    TEvent next;
    p_.app->GetEvent(next);
    EXPECT_EQ(next.what, evCommand);
    EXPECT_EQ(next.message.command, swapped ? cmPeek : cmView);
  }
  DeskTop->Destroy(w);
}

TEST_F(BaseListTest, HelpContextFollowsTheKeysModifiers) {
  EXPECT_EQ(BaseListHelpCtx(0), hcBaseList);
  EXPECT_EQ(BaseListHelpCtx(kbAltShift), hcBaseListAlt);
  EXPECT_EQ(BaseListHelpCtx(kbLeftShift), hcBaseListShift);
  // Both modifiers together: Shift wins over Alt.
  EXPECT_EQ(BaseListHelpCtx(kbAltShift | kbRightShift), hcBaseListShift);
}

}  // namespace
