/*
 * Runs the shared widgets in a test program with a recorded screen, a key queue and a clock that
 * the tests set. Keys and commands are queued before the call that consumes them, because a modal
 * dialog or message box returns only once it is closed. Results are read both from the objects and
 * from the screen the backend received, which also shows that a widget flushed its change.
 */
#include "viewer/widgets.h"

#include <gtest/gtest.h>

#include "platform/fault_env.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"
#include "tests/testkit/testkit.h"
#include "viewer/screen_services.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

// Member order matters: p_ goes away before env_, and the destructor's body puts the old Env back
// before either does, so the global doesn't point at a dead object. The program itself is built
// before the constructor's body sets the new Env.
class WidgetsTest : public ::testing::Test {
 protected:
  WidgetsTest() : env_(platform::HostEnv()) {
    At(18, 30, 0);
    env_.SetFreeMemory(123456);
    previous_ = platform::SetEnv(&env_);
  }
  ~WidgetsTest() override { platform::SetEnv(previous_); }
  void At(int h, int m, int s) {
    platform::DateTime t;
    t.year = 2026;
    t.hour = h;
    t.minute = m;
    t.second = s;
    env_.SetClock(t);
  }
  platform::FaultEnv env_;
  platform::Env* previous_;
  TestProgram p_;
};

// 36 is the inside of a progress window, its 38 columns less the frame.
std::string Pad(std::string s, size_t w = 36) {
  s.resize(w, ' ');
  return s;
}

TEST_F(WidgetsTest, ProgressWindowRowsBySizeAndMask) {
  TProgressWindow w1("Writing", 200, 0x1F);
  EXPECT_EQ(w1.size, (TPoint{38, 8}));
  EXPECT_EQ(w1.origin, (TPoint{(80 - 38) / 2, (23 - 8) / 2}));
  EXPECT_EQ(w1.flags, 0);
  w1.SetProgress(100);
  std::vector<std::string> want = {
      Pad(" "),
      " " + std::string(16, '\xDB') + std::string(18, '\xB1') + " ",
      Pad(" Total             :      200"),
      Pad(" Processed         :      100"),
      Pad("                 % :       50"),
      Pad(" Elapsed time      : 00:00:00"),
  };
  EXPECT_EQ(w1.view->Rows(), want);
  // The window shows them inside its frame.
  EXPECT_TRUE(p_.backend.Shows(" Processed         :      100"));
  // The window lives on the stack, so it is only taken out of Application and not destroyed by it.
  // It must be out before it leaves its scope.
  Application->Remove(&w1);

  TProgressWindow w2("Searching", 10, 0x3F);
  EXPECT_EQ(w2.size.y, 9);
  At(19, 0, 0);
  std::vector<std::string> rows = w2.view->Rows();
  // The six rows of mask 0x3F and the blank one on top, which explains the indices 5 and 6 below.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[5], Pad(" Elapsed time      : 00:30:00"));
  EXPECT_EQ(rows[6], Pad(" Free memory       :   123456 byte"));
  Application->Remove(&w2);
}

TEST_F(WidgetsTest, BarLengthsAndWrapping) {
  // With 36 cells inside, 34 belong to the bar: 5 percent scales to 1 cell, too few for a solid
  // one, 50 percent to 18, of which 16 are drawn. 101 is past the total and starts again at 0.
  TProgressWindow w("Bar", 100, kProgressBar);
  struct Case { int32_t value; int solid; int shaded; } cases[] = {
      {5, 0, 34}, {50, 16, 18}, {100, 34, 0}, {101, 0, 34}, {0, 0, 34}};
  for (const Case& c : cases) {
    w.SetProgress(c.value);
    EXPECT_EQ(w.view->Rows()[1], " " + std::string(c.solid, '\xDB') + std::string(c.shaded, '\xB1') + " ") << c.value;
  }
  // 150 modulo 101 is 49.
  w.SetProgress(-150);  // the absolute value, wrapped
  EXPECT_EQ(w.view->Processed, 49);
  Application->Remove(&w);
  // Nothing is processed and the total is 0, so this reaches the percentage without a divisor.
  TProgressWindow zero("Zero", 0, kProgressBar | kProgressPercent);
  EXPECT_EQ(zero.view->Rows()[2], Pad("                 % :        0"));
  Application->Remove(&zero);
}

TEST_F(WidgetsTest, ElapsedTimeOverMidnight) {
  // Set before the window is made, since the constructor takes its start time from the clock.
  At(23, 59, 50);
  TProgressWindow w("Night", 1, kProgressElapsed);
  At(0, 0, 10);
  EXPECT_EQ(w.view->Rows()[1], Pad(" Elapsed time      : 00:00:20"));
  Application->Remove(&w);
}

TEST_F(WidgetsTest, NestedBottomLineMessagesComeOffInReverseOrder) {
  std::string original = p_.Row(24);
  {
    // The inner braces decide when each destructor puts its row back: the inner message must
    // uncover the outer one, and the outer one the original row.
    TStatusMessage outer("Loading ~base~...");
    EXPECT_EQ(p_.backend.Row(24).substr(0, 20), " Loading base...    ");
    EXPECT_EQ(p_.backend.shown.At(1, 24).attr, 0x70);
    EXPECT_EQ(p_.backend.shown.At(9, 24).attr, 0x00);
    {
      TStatusMessage inner("Erasing x...");
      EXPECT_EQ(p_.backend.Row(24).substr(0, 14), " Erasing x... ");
      // The change happens while another message lies beneath, which must come through untouched;
      // the check after the inner scope proves it.
      inner.SetText("Erasing y...");
      EXPECT_EQ(p_.backend.Row(24).substr(0, 14), " Erasing y... ");
    }
    EXPECT_EQ(p_.backend.Row(24).substr(0, 20), " Loading base...    ");
  }
  EXPECT_EQ(p_.backend.Row(24), original);
}

TEST_F(WidgetsTest, EraseFileWithStatus) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "_space_.vld", "");
  std::string before = p_.Row(24);
  EraseFileWithStatus(dir / "_space_.vld");
  EXPECT_FALSE(testkit::Exists(dir / "_space_.vld"));
  EXPECT_EQ(p_.backend.Row(24), before);
  EraseFileWithStatus(dir / "gone");  // nothing to do, nothing goes wrong
}

TEST_F(WidgetsTest, TheUserScreenShowsUntilTheNextRedraw) {
  TTextScreenCopy copy;
  RestoreTextScreen(copy);
  // A fresh copy holds no captured screen, so restoring it must not switch the display. Capturing,
  // saving and restoring in that order does, until a redraw is flushed.
  EXPECT_FALSE(p_.backend.userScreen) << "nothing captured, nothing shown";
  CaptureTextScreen(copy);
  SaveTextScreen(copy);
  RestoreTextScreen(copy);
  EXPECT_TRUE(p_.backend.userScreen);
  Application->Redraw();
  Application->Flush();
  EXPECT_FALSE(p_.backend.userScreen);
}

TEST_F(WidgetsTest, WaitBoxIsAsWideAsItsText) {
  auto* box = new TWaitBox("Wait", "Searching absent sections...");
  EXPECT_EQ(box->size, (TPoint{34, 7}));
  EXPECT_FALSE(box->options & ofSelectable);
  EXPECT_EQ(box->owner, DeskTop);
  // The leading 1 is the screen row above the desktop. The text is 28 characters long in a box of
  // 34 by 7, so centring puts it at column 3, row 3.
  EXPECT_EQ(p_.backend.Row(1 + box->origin.y + 3).substr(box->origin.x + 3, 28), "Searching absent sections...");
  DeskTop->Destroy(box);
}

// The age-filter line of the display parameters, in a dialog of its own.
struct AgeDialog {
  // The label is linked to the number line so that RangeError can find its name, and the second
  // input gives Tab somewhere to go. Nothing here frees the dialog; each test does that itself.
  AgeDialog(int32_t min, int32_t max, uint16_t flags) {
    dialog = new TDialog(TRect(0, 0, 60, 10), "Display parameters");
    line = new TNumInputLine(TRect(20, 2, 30, 3), 5, min, max, flags);
    dialog->Insert(line);
    dialog->Insert(new TLabel(TRect(2, 2, 19, 3), "~D~ays ago", line));
    other = new TInputLine(TRect(20, 4, 30, 5), 5);
    dialog->Insert(other);
  }
  TDialog* dialog;
  TNumInputLine* line;
  TInputLine* other;
};

TEST_F(WidgetsTest, NumberLineRefusesCharactersAndChecksItsRange) {
  AgeDialog a(0, 10000, kNumEmptyIsZero);
  EXPECT_EQ(a.line->data, "0");
  // Empties the line of its initial "0", which would otherwise use one of the five places.
  p_.backend.Keys({GetCtrlCode('Y')});
  // The range starts at 0 and hexadecimal isn't allowed, so "-", "$", "x" and "a" are dropped and
  // 10001 remains, one above the maximum.
  p_.backend.Type("-$x1a0001");
  // Tab with an out-of-range value: the error box (closed by Enter), the focus stays.
  p_.backend.Keys({kbTab, kbEnter});
  p_.backend.Push(TEvent::Command(1000));  // a marker: the line still has the focus here
  p_.backend.Key(kbEsc);
  EXPECT_EQ(p_.Exec(a.dialog), cmCancel);
  // Cancel skips the range check, so the dialog closed with the bad value still in the line.
  EXPECT_EQ(a.line->data, "10001");
  EXPECT_EQ(a.dialog->current, a.line);
  EXPECT_TRUE(p_.backend.Showed("\"Days ago\""));
  EXPECT_TRUE(p_.backend.Showed("Value not within range 0 to 10000"));
  // OK with a bad value is refused; an empty text counts as 0.
  p_.backend.Push(TEvent::Command(cmOK));
  // Without this key the error box would wait for ever and the second command would not reach the
  // dialog.
  p_.backend.Key(kbEnter);  // the error box
  p_.backend.Keys({GetCtrlCode('Y')});
  p_.backend.Push(TEvent::Command(cmOK));
  EXPECT_EQ(p_.Exec(a.dialog), cmOK);
  // Starts as -1 so that the 0 must come from GetData.
  int32_t v = -1;
  a.line->GetData(&v);
  EXPECT_EQ(v, 0);
  delete a.dialog;
}

TEST_F(WidgetsTest, NumberLineInHexadecimal) {
  // Passing only the show flag checks that the constructor adds permission to type hexadecimal.
  AgeDialog a(0, 255, kNumShowHex);
  EXPECT_EQ(a.line->Flags, kNumShowHex | kNumHexAllowed);
  int32_t v = 300;
  a.line->SetData(&v);
  EXPECT_EQ(a.line->data, "$FF");
  v = 16;
  a.line->SetData(&v);
  EXPECT_EQ(a.line->data, "$10");
  a.line->data = "$1FF";
  // Queued ahead of RangeError, whose message box would otherwise find no key to close it.
  p_.backend.Key(kbEnter);
  DeskTop->Insert(a.dialog);
  a.line->RangeError();
  // The two ends of the range are looked for separately, so a line break between them in the box
  // doesn't matter.
  EXPECT_TRUE(p_.backend.Showed("Value not within range 0($0) to"));
  EXPECT_TRUE(p_.backend.Showed("255($FF)"));
  // Letters A to F only after a "$"; "-" only when the range goes below 0.
  a.line->data = "";
  a.line->curPos = 0;
  a.line->Select();
  // The first "a" comes before any "$" and is dropped, "-" is refused because the range starts at
  // 0, then "$" passes and the last "a" is taken as "A".
  for (char c : std::string("a-$a")) {
    TEvent e = TEvent::Key(static_cast<uint16_t>((ScanCodeOf(c) << 8) | static_cast<uint8_t>(c)));
    a.line->HandleEvent(e);
  }
  EXPECT_EQ(a.line->data, "$A");
  DeskTop->Destroy(a.dialog);
  EXPECT_EQ(NumHexText(-16), "-$10");
}

TEST_F(WidgetsTest, HelpDialogTextsAndLegend) {
  auto* d = new THelpDialog();
  DeskTop->Insert(d);
  TPoint o = d->MakeGlobal({0, 0});
  // Reads n cells at a place given relative to the dialog, which is centred and so has no fixed
  // origin on the screen.
  auto at = [&](int x, int y, int n) { return p_.Row(o.y + y).substr(o.x + x, n); };
  EXPECT_EQ(d->size, (TPoint{68, 21}));
  EXPECT_EQ(at(5, 2, 3), "F1 ");
  EXPECT_EQ(at(5, 10, 3), "F10");
  EXPECT_EQ(at(10, 2, 9), "This help");
  EXPECT_EQ(at(36, 16, 2), "+ ");
  EXPECT_EQ(at(36, 18, 2), "* ");
  EXPECT_EQ(at(44, 14, 18), "View first section");
  // The entry is too long for its 21 columns and goes on in the next row.
  EXPECT_EQ(at(44, 15, 20), "(or peek if swapped)");
  EXPECT_EQ(at(10, 18, 12), "Decoded file");
  EXPECT_EQ(at(36, 9, 5), "Sh-F2");
  EXPECT_EQ(p_.AttrAt(o.x + 5, o.y + 2), 0x3E);
  EXPECT_EQ(p_.AttrAt(o.x + 10, o.y + 2), 0x30);
  const uint8_t legend[] = {0x3F, 0x3A, 0x32, 0x3B, 0x3D, 0x3C, 0x38, 0x37};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(at(6, 11 + i, 1), "\xFE");
    EXPECT_EQ(p_.AttrAt(o.x + 6, o.y + 11 + i), legend[i]);
  }
  // Removed but not freed, so the same dialog can be run modally next; Esc is queued first to end
  // it.
  DeskTop->Remove(d);
  p_.backend.Key(kbEsc);
  EXPECT_EQ(p_.Exec(d), cmCancel);
  delete d;
}

TEST_F(WidgetsTest, ColorTextPaintsEveryCell) {
  auto* d = new TDialog(TRect(0, 0, 30, 6), "C");
  d->Insert(new TColorText(TRect(2, 2, 12, 3), "ab", 0x4E));
  DeskTop->Insert(d);
  TPoint o = d->MakeGlobal({2, 2});
  // The text fills only two of the ten cells; the other eight must carry the colour as well.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(p_.AttrAt(o.x + x, o.y), 0x4E);
  DeskTop->Destroy(d);
}

}  // namespace
