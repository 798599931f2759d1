/*
 * Drives list boxes, clusters, memos, input lines, buttons and file dialogs inside a test program,
 * then checks their fields, their data records and the text on the screen. Events take one of two
 * paths: a direct HandleEvent call acts at once, while keys queued on the backend wait until Exec
 * or MessageBox runs its loop, so they are queued before that call. The desktop starts one row
 * below the top of the screen, so row y of a dialog at its top is read as Row(y + 1). A dialog
 * already inserted in DeskTop is taken out again before it is passed to Exec.
 */
#include "platform/tui/controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/env.h"
#include "tests/testkit/testkit.h"

#include "platform/tui/lists.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"

namespace tui {
namespace {

using testing::TestProgram;

// The view scrolls only as far as it must to keep the focus visible. With 1000 items, starting at
// 18 puts the top at 1; PgDn adds 18 rows, giving focus 36 and top 36 - 17 = 19. PgUp from 999
// lands on 981, one above the old top of 982, so 981 becomes the top. Up from 500 leaves the top
// at 483 because 499 is still in view.
TEST(ControlsTest, ListMoves) {
  // A list 18 rows high, focus starting at the first item.
  struct Case {
    int items;
    uint16_t key;
    // The focus is placed here before the key is sent, which also settles the scroll position the
    // key starts from.
    int from;
    // The expected focus and first visible item after the key; an empty list keeps both at 0.
    int focused, top;
  } cases[] = {
      {0, kbDown, 0, 0, 0},       {0, kbEnd, 0, 0, 0},        {0, kbPgDn, 0, 0, 0},
      {1, kbDown, 0, 0, 0},       {1, kbUp, 0, 0, 0},         {1, kbPgDn, 0, 0, 0},
      {1, kbEnd, 0, 0, 0},        {18, kbEnd, 0, 17, 0},      {18, kbPgDn, 0, 17, 0},
      {18, kbDown, 17, 17, 0},    {18, kbPgUp, 17, 0, 0},     {19, kbEnd, 0, 18, 1},
      {19, kbPgDn, 0, 18, 1},     {19, kbDown, 17, 18, 1},    {19, kbHome, 18, 0, 0},
      {19, kbUp, 0, 0, 0},        {1000, kbPgDn, 0, 18, 1},   {1000, kbPgDn, 18, 36, 19},
      {1000, kbEnd, 0, 999, 982}, {1000, kbPgUp, 999, 981, 981}, {1000, kbHome, 500, 0, 0},
      {1000, kbUp, 500, 499, 483}, {1000, kbDown, 999, 999, 982},
  };
  TestProgram p;
  for (const Case& c : cases) {
    auto* d = new TDialog(TRect(0, 0, 40, 22), "L");
    auto* bar = new TScrollBar(TRect(38, 2, 39, 20));
    d->Insert(bar);
    auto* list = new TListBox(TRect(2, 2, 38, 20), 1, bar);
    d->Insert(list);
    std::vector<std::string> items;
    for (int i = 0; i < c.items; ++i) items.push_back("item " + std::to_string(i));
    list->NewList(items);
    list->FocusItemNum(c.from);
    DeskTop->Insert(d);
    TEvent e = TEvent::Key(c.key);
    list->HandleEvent(e);
    EXPECT_EQ(list->focused, c.focused) << c.items << " items, key " << std::hex << c.key << " from " << std::dec << c.from;
    EXPECT_EQ(list->topItem, c.top) << c.items << " items, key " << std::hex << c.key << " from " << std::dec << c.from;
    // The bar follows the focused item, not the top one; an empty list has no item to compare it
    // with.
    if (c.items > 0) {
      EXPECT_EQ(bar->value, c.focused);
    }
    DeskTop->Destroy(d);
  }
}

// A dialog that counts cmScrollBarChanged broadcasts.
struct CountingDialog : TDialog {
  using TDialog::TDialog;
  // Counting comes before the inherited handler, so an event is counted even if that handler goes
  // on to consume it.
  void HandleEvent(TEvent& e) override {
    if (e.what == evBroadcast && e.message.command == cmScrollBarChanged) ++changes;
    if (e.what == evBroadcast && e.message.command == cmListItemSelected) ++selected;
    TDialog::HandleEvent(e);
  }
  int changes = 0, selected = 0;
};

// The list is 40 wide and 4 high with two columns. Items fill downwards, so "eps", item 4, heads
// the second column. The list starts at screen column 1, which puts the divider at 21 and the
// second column's text at 22.
TEST(ControlsTest, ListTextsColumnsClicksAndChangeBroadcasts) {
  TestProgram p;
  auto* d = new CountingDialog(TRect(0, 0, 44, 10), "L");
  auto* bar = new TScrollBar(TRect(42, 1, 43, 9));
  d->Insert(bar);
  auto* list = new TListBox(TRect(1, 1, 41, 5), 2, bar);
  list->NewList({"alpha", "beta", "gamma", "delta", "eps", "zeta"});
  d->Insert(list);
  DeskTop->Insert(d);
  std::string row = p.Row(2);  // desktop row 1 of the dialog, list row 0
  EXPECT_EQ(row.substr(1, 7), " alpha ");
  EXPECT_EQ(static_cast<uint8_t>(row[21]), 0xB3);  // the divider between columns
  EXPECT_EQ(row.substr(22, 6), " eps  ");
  // Filling the list and inserting the views may already have moved the bar, so the count restarts
  // here to cover just the two keys below.
  d->changes = 0;
  TEvent e = TEvent::Key(kbDown);
  list->HandleEvent(e);
  e = TEvent::Key(kbRight);
  list->HandleEvent(e);
  // Down goes from 0 to 1, and Right adds one column of 4 rows, giving 5.
  EXPECT_EQ(list->focused, 5);
  // One broadcast for each move: a key must not announce its change twice.
  EXPECT_EQ(d->changes, 2);
  // A click focuses the row; a double click selects it too.
  TEvent click = TEvent::Mouse(evMouseDown, list->MakeGlobal({3, 1}));
  list->HandleEvent(click);
  EXPECT_EQ(list->focused, 1);
  EXPECT_EQ(d->selected, 0);
  click = TEvent::Mouse(evMouseDown, list->MakeGlobal({3, 2}), mbLeftButton, true);
  list->HandleEvent(click);
  EXPECT_EQ(list->focused, 2);
  EXPECT_EQ(d->selected, 1);
  EXPECT_TRUE(list->options & ofFirstClick);
}

TEST(ControlsTest, CheckBoxColumnsAndDisabledMask) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 70, 12), "C");
  std::vector<std::string> names;
  // The tildes mark the last letter as the hot one, so the items answer to a, b, c and so on, and
  // the marks take no room in the column width.
  for (int i = 0; i < 13; ++i) names.push_back("Opt~" + std::string(1, static_cast<char>('a' + i)) + "~");
  auto* cb = new TCheckBoxes(TRect(3, 2, 62, 9), names);
  d->Insert(cb);
  DeskTop->Insert(d);
  // Seven rows: item 7 starts the second column, as wide as the widest of
  // the first plus the box.
  EXPECT_EQ(cb->ItemPos(6), (TPoint{0, 6}));
  // The box takes 5 cells, "Opta" takes 4 and one blank follows, so the second column starts at
  // 10.
  EXPECT_EQ(cb->ItemPos(7), (TPoint{10, 0}));
  // One bit per item, the lowest for item 0: 0x0005 checks Opta and Optc.
  uint16_t v = 0x0005;
  cb->SetData(&v);
  EXPECT_EQ(p.Row(3).substr(3, 20), " [X] Opta  [ ] Opth ");
  cb->SetButtonState(0x0002, false);  // item 1 off
  // Down from item 0 skips the disabled box; Space toggles; its hot letter is inert.
  TEvent e = TEvent::Key(kbDown);
  d->HandleEvent(e);
  EXPECT_EQ(cb->sel, 2);
  e = TEvent::Key(' ');
  d->HandleEvent(e);
  e = TEvent::Key(GetAltCode('b'));
  d->HandleEvent(e);
  e = TEvent::Key(GetAltCode('d'));
  d->HandleEvent(e);
  cb->GetData(&v);
  // Space on item 2 clears bit 2, turning 0x0005 into 0x0001; Alt-B changes nothing, and Alt-D
  // sets bit 3, giving 0x0009.
  EXPECT_EQ(v, 0x0009);
  // Item 1 is on screen row 4: one for the desktop offset, two for the cluster's place in the
  // dialog and one for the item.
  EXPECT_EQ(p.AttrAt(3 + 1, 4), Scheme().Of(WindowKind::kGray).clusterDisabled);
  // Right goes a whole column over.
  cb->sel = 0;
  e = TEvent::Key(kbRight);
  d->HandleEvent(e);
  EXPECT_EQ(cb->sel, 7);
  // The mask covers all 13 items. With none left to choose, the cluster must stop being
  // selectable, or the focus could land on it with nowhere to go.
  cb->SetButtonState(0xFFFF, false);
  EXPECT_FALSE(cb->options & ofSelectable);
}

// The data is the number of the chosen item, not a bit mask. SetData also moves the selection to
// it, so Down goes from item 2 to 3; were the selection left at 0, Down would choose item 1
// instead.
TEST(ControlsTest, RadioButtonsFollowTheSelection) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 40, 10), "R");
  auto* rb = new TRadioButtons(TRect(3, 2, 20, 6), {"~N~ame", "~A~rea", "~S~ize", "~T~ime"});
  d->Insert(rb);
  DeskTop->Insert(d);
  uint16_t v = 2;
  rb->SetData(&v);
  EXPECT_EQ(p.Row(5).substr(3, 12), " (\x07) Size   ");
  TEvent e = TEvent::Key(kbDown);
  d->HandleEvent(e);
  rb->GetData(&v);
  EXPECT_EQ(v, 3);
  e = TEvent::Key(GetAltCode('a'));
  d->HandleEvent(e);
  rb->GetData(&v);
  EXPECT_EQ(v, 1);
}

// The record is a length word, low byte first, followed by room for the whole buffer: 2 + 512 =
// 514 bytes.
TEST(ControlsTest, MemoDataIsALengthWordAndCrLfLines) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 50, 12), "M");
  auto* m = new TMemo(TRect(4, 2, 44, 8), nullptr, nullptr, 512);
  d->Insert(m);
  DeskTop->Insert(d);
  std::vector<uint8_t> rec(m->DataSize());
  ASSERT_EQ(rec.size(), 514u);
  const char kText[] = "2:5020/* 2:5020/1\r\n2:*";
  // The text is 22 characters long, so the low byte holds the length, and the high byte is already
  // 0 because the vector starts zeroed.
  rec[0] = sizeof(kText) - 1;
  std::memcpy(rec.data() + 2, kText, sizeof(kText) - 1);
  m->SetData(rec.data());
  EXPECT_EQ(p.Row(3).substr(4, 18), "2:5020/* 2:5020/1 ");
  EXPECT_EQ(p.Row(4).substr(4, 4), "2:* ");
  TEvent e = TEvent::Key(kbEnd);
  d->HandleEvent(e);
  // End has put the cursor at the end of the first line. Enter splits there, the character x (low
  // byte 78h) is typed and erased, and y (79h) stays, so y ends up on a line of its own.
  for (uint16_t k : std::vector<uint16_t>{kbEnter, 0x2D78, kbBack, 0x1579}) {
    e = TEvent::Key(k);
    d->HandleEvent(e);
  }
  m->GetData(rec.data());
  std::string want = "2:5020/* 2:5020/1\r\ny\r\n2:*";
  EXPECT_EQ(rec[0] | (rec[1] << 8), static_cast<int>(want.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data() + 2), want.size()), want);
  // The buffer doesn't grow past its size.
  m->text = std::string(511, 'a');
  m->curPos = 511;
  for (int i = 0; i < 3; ++i) {
    e = TEvent::Key('b');
    d->HandleEvent(e);
  }
  EXPECT_EQ(m->text.size(), 512u);
}

TEST(ControlsTest, HistoriesAreSharedByNumberAndFilledOnOk) {
  // The lists outlive a dialog and a program object, so entries left by earlier code would upset
  // the counts below.
  ClearHistory();
  TestProgram p;
  // Builds a dialog with an input line and the history button linked to it. The line is handed
  // back through the pointer but belongs to the dialog, so it must not be used once the dialog is
  // deleted.
  auto make = [](uint8_t id, TInputLine** line) {
    auto* d = new TDialog(TRect(0, 0, 40, 8), "H");
    *line = new TInputLine(TRect(3, 2, 30, 3), 20);
    d->Insert(*line);
    d->Insert(new THistory(TRect(30, 2, 33, 3), *line, id));
    return d;
  };
  TInputLine* line;
  auto* d = make(130, &line);
  p.backend.Type("*.zip");
  // The dialog has no OK button, so the command itself is queued to end it.
  p.backend.Push(TEvent::Command(cmOK));
  EXPECT_EQ(p.Exec(d), cmOK);
  delete d;
  d = make(130, &line);
  p.backend.Type("*.arj");
  p.backend.Key(kbEsc);
  EXPECT_EQ(p.Exec(d), cmCancel);
  delete d;
  EXPECT_EQ(HistoryCount(130), 1) << "a cancelled dialog records nothing";
  EXPECT_EQ(HistoryStr(130, 0), "*.zip");
  EXPECT_EQ(HistoryCount(140), 0);
  // Another dialog with the same number offers the list: Down opens it,
  // Enter takes the entry.
  d = make(130, &line);
  p.backend.Keys({kbDown, kbEnter});
  p.backend.Push(TEvent::Command(cmOK));
  EXPECT_EQ(p.Exec(d), cmOK);
  EXPECT_EQ(line->data, "*.zip");
  delete d;
}

TEST(ControlsTest, HotLettersWorkLabelsAndButtons) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 50, 12), "K");
  auto* first = new TInputLine(TRect(3, 2, 30, 3), 20);
  d->Insert(first);
  auto* second = new TInputLine(TRect(3, 5, 30, 6), 20);
  d->Insert(second);
  // The label starts one column left of its line because it draws a blank first, which lines its
  // text up with the input.
  auto* label = new TLabel(TRect(2, 4, 20, 5), "~A~rea masks", second);
  d->Insert(label);
  d->Insert(new TButton(TRect(35, 8, 45, 10), "~S~kip", cmNo, bfNormal));
  d->Insert(new TButton(TRect(20, 8, 30, 10), "O~K~", cmOK, bfDefault));
  DeskTop->Insert(d);
  EXPECT_EQ(p.Row(5).substr(2, 14), " Area masks   ");
  // Alt and the letter focuses the labelled line, even from inside an input line.
  TEvent e = TEvent::Key(GetAltCode('a'));
  d->HandleEvent(e);
  EXPECT_EQ(d->current, second);
  EXPECT_TRUE(label->light);
  first->Select();
  EXPECT_FALSE(label->light);
  p.backend.Key(GetAltCode('a'));
  p.backend.Type("s");  // typed into the line, not the button's letter
  p.backend.Key(kbEnter);  // the default button
  // The keys queued above are still waiting; they are read when Exec runs the dialog.
  DeskTop->Remove(d);
  EXPECT_EQ(p.Exec(d), cmOK);
  EXPECT_EQ(d->current, second);
  EXPECT_EQ(second->data, "s");
  // From a view that doesn't take letters, the letter alone presses the button.
  p.backend.Key(kbTab);
  p.backend.Type("s");
  EXPECT_EQ(p.Exec(d), cmNo);
  delete d;
}

TEST(ControlsTest, StaticTextBreaksAndCentres) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 30, 8), "S");
  // The literal is split after \x03 because C and e are hex digits and would otherwise be read as
  // part of the escape. The width is 20: "Centred" gets (20 - 7) / 2 = 6 blanks before it, and the
  // next 22 characters break at the blank before "here". Centring ends with its own line.
  d->Insert(new TStaticText(TRect(1, 1, 21, 6), "\x03" "Centred\rtwo words wrapped here\r\nend"));
  DeskTop->Insert(d);
  EXPECT_EQ(p.Row(2).substr(1, 20), "      Centred       ");
  EXPECT_EQ(p.Row(3).substr(1, 20), "two words wrapped   ");
  EXPECT_EQ(p.Row(4).substr(1, 20), "here                ");
  EXPECT_EQ(p.Row(5).substr(1, 20), "end                 ");
}

// Esc yields cmCancel even in a box with just an OK button, a bare letter presses its button, and
// Enter takes Yes when Yes and No are offered.
TEST(ControlsTest, MessageBoxesTitlesAndButtons) {
  TestProgram p;
  struct Case {
    uint16_t options;
    const char* title;
    std::vector<uint16_t> keys;
    uint16_t result;
  } cases[] = {
      {mfWarning | mfOKButton, "Warning", {kbEnter}, cmOK},
      {mfError | mfOKButton, "Error", {kbEsc}, cmCancel},
      {mfInformation | mfYesButton | mfNoButton, "Information", {'n'}, cmNo},
      {mfConfirmation | mfYesButton | mfNoButton, "Confirm", {kbEnter}, cmYes},
  };
  for (const Case& c : cases) {
    p.backend.Keys(c.keys);
    // The box is drawn before the first key is read.
    EXPECT_EQ(MessageBox("\x03Out of space flag detected!", c.options), c.result);
    EXPECT_TRUE(p.backend.Shows(std::string(" ") + c.title + " ")) << c.title;
    EXPECT_TRUE(p.backend.Shows("Out of space flag detected!"));
  }
}

TEST(ControlsTest, ParamTextShowsItsNumbers) {
  TestProgram p;
  auto* d = new TDialog(TRect(0, 0, 50, 6), "P");
  auto* t = new TParamText(TRect(2, 2, 48, 3), "Files: %d, %d Kb", 2);
  d->Insert(t);
  DeskTop->Insert(d);
  int32_t v[2] = {3, 1234};
  // The numbers arrive after the dialog is on the screen, so SetData has to cause a redraw for the
  // row to show them. They are read as 32-bit integers, 4 bytes for each of the two parameters.
  t->SetData(v);
  EXPECT_EQ(t->DataSize(), 8u);
  EXPECT_EQ(p.Row(3).substr(2, 20), "Files: 3, 1234 Kb   ");
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

TEST(FileDialogTest, ListsTheDirectoryEntersSubdirectoriesAndEndsOnAName) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "Alpha.txt", "a");
  testkit::WriteFile(dir / "beta.zip", "b");
  std::filesystem::create_directory(dir / "Sub");
  testkit::WriteFile(dir / "Sub/inner.dat", "c");
  // The current directory is shared by the whole process, so it is kept here and put back at the
  // end, before the temporary directory goes away.
  std::string old = platform::GetEnv()->CurrentDir();
  platform::GetEnv()->ChangeDir(dir.path());
  {
    TestProgram p;
    auto* d = new TFileDialog("*.*", "Write sections to file", "~E~nter filename:", fdOKButton, 101);
    DeskTop->Insert(d);
    // Directories come before files, with the parent first, and carry a trailing slash.
    EXPECT_EQ(d->fileList->items,
              (std::vector<std::string>{"../", "Sub/", "Alpha.txt", "beta.zip"}));
    p.app->Flush();
    EXPECT_TRUE(p.backend.Shows(" Write sections to file "));
    EXPECT_TRUE(p.backend.Shows(" Enter filename:"));
    DeskTop->Remove(d);
    // Into the subdirectory by its name, then a new file name there.
    p.backend.Keys({GetCtrlCode('Y')});
    p.backend.Type("Sub");
    p.backend.Key(kbEnter);
    p.backend.Keys({GetCtrlCode('Y')});
    p.backend.Type("out.uue");
    p.backend.Key(kbEnter);
    EXPECT_EQ(p.Exec(d), cmOK);
    EXPECT_EQ(d->fileList->items, (std::vector<std::string>{"../", "inner.dat"}));
    // The file need not exist: the name is joined to the directory last entered.
    EXPECT_EQ(d->GetFileName(), dir.path() + "Sub/out.uue");
    delete d;
  }
  platform::GetEnv()->ChangeDir(old);
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

// A scroller that shows its position.
struct PosScroller : TScroller {
  using TScroller::TScroller;
  void Draw() override {
    // The trailing blanks wipe what a longer position left behind, as when "1,31" becomes "0,0".
    WriteStr(0, 0, std::to_string(delta.x) + "," + std::to_string(delta.y) + "   ", Colors().scrollerNormal);
  }
};

TEST(ScrollerTest, ScrollBarsThatTakeTheKeyboardMoveTheView) {
  TestProgram p;
  auto* w = new TWindow(TRect(0, 0, 40, 12), "S", 1);
  auto* v = new TScrollBar(TRect(39, 1, 40, 11), true);
  auto* h = new TScrollBar(TRect(1, 11, 39, 12), true);
  w->Insert(v);
  w->Insert(h);
  auto* s = new PosScroller(TRect(1, 1, 39, 11), h, v);
  w->Insert(s);
  DeskTop->Insert(w);
  s->SetLimit(100, 50);
  // The largest position is the limit less the visible size: 50 - 10 rows here, and 100 - 38
  // columns for the other bar.
  EXPECT_EQ(v->maxVal, 40);
  EXPECT_EQ(h->maxVal, 62);
  // The keys go to the window and reach the bars from there. Right moves x to 1, and Ctrl-PgDn
  // takes y to its end, 40, whatever the keys before it did.
  for (uint16_t k : {kbDown, kbDown, kbPgDn, kbRight, kbCtrlPgDn}) {
    TEvent e = TEvent::Key(k);
    w->HandleEvent(e);
  }
  EXPECT_EQ(s->delta, (TPoint{1, 40}));
  EXPECT_EQ(p.Row(2).substr(1, 5), "1,40 ");
  TEvent e = TEvent::Key(kbPgUp);
  w->HandleEvent(e);
  // A page is one row less than the height of 10, so 40 - 9 = 31.
  EXPECT_EQ(s->delta.y, 31);
  // Scrolling from code must carry the bars along, or the next key would start from a stale value.
  s->ScrollTo(0, 0);
  EXPECT_EQ(v->value, 0);
  EXPECT_EQ(p.Row(2).substr(1, 4), "0,0 ");
}

}  // namespace
}  // namespace tui
