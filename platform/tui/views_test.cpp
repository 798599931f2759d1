/*
 * Scripts input through a TestProgram and checks what views log, what the screen shows and which
 * command ends a dialog. Events are queued in the back end before a dialog runs, so each queue has
 * to end with a command that closes it. Probe views write to a log owned by the test, and its
 * order is what most routing tests compare. Dialogs are deleted by the test that ran them, while
 * windows inserted into DeskTop belong to it.
 */
#include "platform/tui/views.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"

namespace tui {
namespace {

using testing::TestProgram;

// A view that writes down what reaches it.
class Probe : public TView {
 public:
  Probe(const TRect& r, std::string name, std::vector<std::string>* log, uint16_t opts = 0)
      : TView(r), name_(std::move(name)), log_(log) {
    options |= opts;
    // TView's default mask holds only mouse down, key down and commands, so broadcasts have to be
    // asked for.
    eventMask |= evBroadcast;
  }
  void HandleEvent(TEvent& e) override {
    // The base handler goes first: an event it clears is no longer a key or command below and
    // isn't logged.
    TView::HandleEvent(e);
    if (e.what == evKeyDown) log_->push_back(name_ + ":key");
    if (e.what == evCommand) log_->push_back(name_ + ":cmd" + std::to_string(e.message.command));
    // Broadcasts numbered from cmReceivedFocus up are left out, so that focus changes don't
    // disturb the expected logs.
    if (e.what == evBroadcast && e.message.command < cmReceivedFocus)
      log_->push_back(name_ + ":bc" + std::to_string(e.message.command));
    // Clearing comes after logging, so a key the probe swallows still shows in the log.
    if (e.what == evKeyDown && e.keyDown.keyCode == clearOn) ClearEvent(e);
  }
  // Answers are used up front to back, one for each call, and an empty list means true. With
  // {false, true} the first ending is refused, the second and all later ones are accepted.
  bool Valid(uint16_t command) override {
    log_->push_back(name_ + ":valid" + std::to_string(command));
    return validAnswers.empty() ? true : [&] {
      bool v = validAnswers.front();
      validAnswers.erase(validAnswers.begin());
      return v;
    }();
  }
  std::vector<bool> validAnswers;
  uint16_t clearOn = 0;

 private:
  std::string name_;
  // Borrowed: the test keeps the vector alive as long as the probe can get events.
  std::vector<std::string>* log_;
};

TEST(ViewsTest, FocusedEventsGoPreProcessFocusedPostProcess) {
  TestProgram p;
  std::vector<std::string> log;
  auto* d = new TDialog(TRect(0, 0, 40, 10), "Order");
  // Inserted in another order than the one expected, so the log shows that the options decide the
  // route and not the insertion order. "other" has no option set and must not appear.
  d->Insert(new Probe(TRect(1, 1, 5, 2), "post", &log, ofPostProcess));
  d->Insert(new Probe(TRect(1, 2, 5, 3), "focused", &log, ofSelectable));
  d->Insert(new Probe(TRect(1, 3, 5, 4), "pre", &log, ofPreProcess));
  d->Insert(new Probe(TRect(1, 4, 5, 5), "other", &log));
  p.backend.Key('x');
  p.backend.Push(TEvent::Command(1000));
  p.backend.Push(TEvent::Command(cmCancel));
  EXPECT_EQ(p.Exec(d), cmCancel);
  std::vector<std::string> want = {"pre:key", "focused:key", "post:key",
                                    "pre:cmd1000", "focused:cmd1000", "post:cmd1000"};
  // The closing cmCancel may log entries of its own behind these six. The min keeps a shorter log
  // from being padded with empty strings.
  log.resize(std::min(log.size(), want.size()));
  EXPECT_EQ(log, want);
  delete d;
}

std::vector<std::string> Valids(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& s : log)
    if (s.find(":valid") != std::string::npos) out.push_back(s);
  return out;
}

TEST(ViewsTest, ModalEndingsAskValidExceptForCancel) {
  TestProgram p;
  std::vector<std::string> log;
  auto* d = new TDialog(TRect(0, 0, 40, 10), "Modal");
  auto* probe = new Probe(TRect(1, 1, 5, 2), "v", &log, ofSelectable);
  probe->validAnswers = {false, true};
  d->Insert(probe);
  p.backend.Push(TEvent::Command(cmOK));  // refused
  p.backend.Push(TEvent::Command(cmYes));  // accepted
  EXPECT_EQ(p.Exec(d), cmYes);
  // Both endings were asked, in order: 10 is cmOK, refused with false, and 12 is cmYes, accepted
  // with true.
  EXPECT_EQ(Valids(log), (std::vector<std::string>{"v:valid10", "v:valid12"}));

  for (auto [key, want] : {std::pair{kbEsc, cmCancel}}) {
    log.clear();
    // This false would refuse the ending if Valid were asked, so leaving with cmCancel and no
    // ":valid" entry shows that it wasn't.
    probe->validAnswers = {false};
    p.backend.Key(key);
    EXPECT_EQ(p.Exec(d), want);
    EXPECT_TRUE(Valids(log).empty());
  }
  // cmClose in a modal window becomes cmCancel; a view that clears a key
  // keeps it from the dialog.
  log.clear();
  // With Esc swallowed by the probe, only the cmClose queued behind it can end the run.
  probe->clearOn = kbEsc;
  p.backend.Key(kbEsc);
  p.backend.Push(TEvent::Command(cmClose));
  EXPECT_EQ(p.Exec(d), cmCancel);
  EXPECT_EQ(log.front(), "v:key");
  // Enter becomes the cmDefault broadcast.
  log.clear();
  probe->clearOn = 0;
  // A false left from the Esc run would refuse cmNo.
  probe->validAnswers.clear();
  p.backend.Key(kbEnter);
  p.backend.Push(TEvent::Command(cmNo));
  EXPECT_EQ(p.Exec(d), cmNo);
  EXPECT_NE(std::find(log.begin(), log.end(), "v:bc14"), log.end());
  delete d;
}

TEST(ViewsTest, TabAndShiftTabMoveTheFocusInInsertionOrder) {
  TestProgram p;
  std::vector<std::string> log;
  auto* d = new TDialog(TRect(0, 0, 40, 10), "Tabs");
  auto* a = new Probe(TRect(1, 1, 5, 2), "a", &log, ofSelectable);
  auto* b = new Probe(TRect(1, 2, 5, 3), "b", &log);
  auto* c = new Probe(TRect(1, 3, 5, 4), "c", &log, ofSelectable);
  d->Insert(a);
  d->Insert(b);
  d->Insert(c);
  // Inserting c, though it is selectable too, doesn't take the focus from a.
  EXPECT_EQ(d->current, a);
  TEvent tab = TEvent::Key(kbTab);
  d->HandleEvent(tab);
  EXPECT_EQ(d->current, c);
  // A new event each time, since the handler may have cleared the last one.
  tab = TEvent::Key(kbTab);
  d->HandleEvent(tab);
  EXPECT_EQ(d->current, a);  // wraps, skipping what can't be selected
  TEvent back = TEvent::Key(kbShiftTab);
  d->HandleEvent(back);
  EXPECT_EQ(d->current, c);
  // Whether the focus leaves c at once or at the next key, a is the only selectable view left.
  c->SetState(sfDisabled, true);
  back = TEvent::Key(kbShiftTab);
  d->HandleEvent(back);
  EXPECT_EQ(d->current, a);
  delete d;
}

TEST(ViewsTest, StatusLineFollowsTheFocusedHelpContextWithOwnerFallback) {
  // The ranges 0-1, 5-5 and 7-9 leave gaps; context 20, used at the end, falls in none of them and
  // gives a blank line.
  TestProgram p({{0, 1, {{"~Esc~ Close", kbEsc, cmClose}}},
                 {5, 5, {{"~F5~ Five", kbF5, 1005}, {"", kbF6, 1006}}},
                 {7, 9, {{"~F7~ Seven", kbF7, 1007}, {"~F8~ Off", kbF8, 1008}}}});
  EXPECT_EQ(p.Row(24).substr(0, 12), " Esc Close  ");
  auto* w = new TWindow(TRect(0, 0, 30, 10), "W", 1);
  w->helpCtx = 5;
  auto* v = new TView(TRect(1, 1, 5, 2));
  v->options |= ofSelectable;
  w->Insert(v);
  DeskTop->Insert(w);
  // No event loop runs here, so the line has to be told to look at the context again after each
  // change.
  StatusLine->Update();
  EXPECT_EQ(p.Row(24).substr(0, 11), " F5 Five   ") << "owner's context when the view has 0";
  v->helpCtx = 8;
  StatusLine->Update();
  EXPECT_EQ(p.Row(24).substr(0, 20), " F7 Seven  F8 Off   ");
  // The highlighted part and the rest differ in colour.
  EXPECT_EQ(p.AttrAt(1, 24), Scheme().menuShortcut);
  EXPECT_EQ(p.AttrAt(4, 24), Scheme().menuNormal);
  v->helpCtx = 20;
  StatusLine->Update();
  EXPECT_EQ(p.Row(24), std::string(80, ' '));
}

TEST(ViewsTest, StatusKeysBecomeCommandsUnlessDisabled) {
  // The range takes in every help context, so both items act whatever has the focus. The F6 item
  // has no text, but its key still works.
  TestProgram p({{0, 0xFFFF, {{"~F7~ Seven", kbF7, 200}, {"", kbF6, 201}}}});
  StatusLine->Update();
  TEvent e = TEvent::Key(kbF6);
  StatusLine->HandleEvent(e);
  EXPECT_EQ(e.what, evCommand);
  EXPECT_EQ(e.message.command, 201);
  // The command set is static and shared by the whole program, so it is enabled again below and
  // doesn't leak into other tests.
  TView::DisableCommand(200);
  p.backend.Key('x');
  p.app->GetEvent(e);  // the broadcast of the change redraws the line
  EXPECT_EQ(p.AttrAt(1, 24), Scheme().menuDisabled);
  e = TEvent::Key(kbF7);
  StatusLine->HandleEvent(e);
  EXPECT_EQ(e.what, evKeyDown) << "a disabled item is inert";
  TView::EnableCommand(200);
  e = TEvent::Key(kbF7);
  StatusLine->HandleEvent(e);
  EXPECT_EQ(e.message.command, 200);
}

TEST(ViewsTest, BroadcastsReachEveryViewAndPutEventComesFirst) {
  TestProgram p;
  std::vector<std::string> log;
  auto* d = new TDialog(TRect(0, 0, 40, 10), "B");
  d->Insert(new Probe(TRect(1, 1, 5, 2), "a", &log, ofSelectable));
  d->Insert(new Probe(TRect(1, 2, 5, 3), "b", &log));
  // b gets the broadcast although it can't be selected and has no pre- or post-process option.
  Message(d, evBroadcast, 40, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:bc40", "b:bc40"}));
  log.clear();
  p.backend.Push(TEvent::Command(cmCancel));
  // Put after cmCancel was queued in the back end, yet it must arrive before it; otherwise the
  // dialog would close first.
  p.app->PutEvent(TEvent::Command(1234));
  EXPECT_EQ(p.Exec(d), cmCancel);
  EXPECT_EQ(log.front(), "a:cmd1234");
  delete d;
}

TEST(ViewsTest, WindowsDrawFramesAndTheFrontWindowCovers) {
  TestProgram p;
  auto* back = new TWindow(TRect(0, 0, 20, 5), "Back", 1);
  auto* front = new TWindow(TRect(10, 2, 30, 8), "Front", 2);
  DeskTop->Insert(back);
  DeskTop->Insert(front);
  // The desktop starts on screen row 1, below the top line, so a window's row y is shown on row y
  // + 1: front, at y = 2, has its top border on row 3.
  std::string top = p.Row(1);
  // The literal is split before the 1 because a hex escape takes in every hex digit that follows
  // it.
  EXPECT_EQ(top.substr(0, 20), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4 Back \xC4\xC4\xC4" "1\xC4\xC4\xBF");
  EXPECT_EQ(p.Row(3).substr(10, 6), "\xC9\xCD[\xFE]\xCD");  // the active one, double
  EXPECT_EQ(p.Row(0), std::string(80, ' '));
  EXPECT_EQ(p.AttrAt(0, 0), 0x70);
  EXPECT_EQ(static_cast<uint8_t>(p.Row(10)[50]), 0xB0);  // desktop pattern
  back->Select();
  // Screen row 3 is row 2 of back: columns 10 to 18 are its empty interior, column 19 its right
  // border, double now that it is active.
  EXPECT_EQ(p.Row(3).substr(10, 10), "         \xBA");  // back now in front
  TEvent close = TEvent::Command(cmClose);
  back->HandleEvent(close);
  EXPECT_EQ(DeskTop->current, front);
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

TEST(ColorsTest, NcPaletteChangesOnlyTheDesktopAndListColours) {
  // A copy, taken before the switch, to compare with afterwards.
  TColorScheme standard = Scheme();
  SetNcPalette(true);
  const TColorScheme& nc = Scheme();
  EXPECT_EQ(nc.desktop, 0x17);
  const TWindowColors& blue = nc.Of(WindowKind::kBlue);
  EXPECT_EQ(blue.listNormal, 0x1B);
  EXPECT_EQ(blue.listFocused, 0x3B);
  EXPECT_EQ(blue.listSelected, 0x1E);
  EXPECT_EQ(blue.listDivider, 0x1F);
  EXPECT_EQ(nc.Of(WindowKind::kCyan).listNormal, 0x3E);
  // Everything else as before.
  TColorScheme back = nc;
  // The fields that may differ are set back to their standard values; the byte comparison then
  // catches a change in any other field.
  back.desktop = standard.desktop;
  back.window[0].listNormal = standard.window[0].listNormal;
  back.window[0].listFocused = standard.window[0].listFocused;
  back.window[0].listSelected = standard.window[0].listSelected;
  back.window[0].listDivider = standard.window[0].listDivider;
  back.window[1].listNormal = standard.window[1].listNormal;
  EXPECT_EQ(std::memcmp(&back, &standard, sizeof back), 0);
  EXPECT_EQ(nc.menuNormal, 0x70);  // the top line
  // The palette holds for the whole program and would colour the tests that follow.
  SetNcPalette(false);
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

// A view on the top line that turns a double click into a command.
struct Banner : TView {
  // Replaces the default mask, so the banner takes mouse events only.
  explicit Banner(const TRect& r) : TView(r) { eventMask = evMouse; }
  void HandleEvent(TEvent& e) override {
    if (e.what == evMouseDown && e.mouse.doubleClick) {
      // The banner lies outside the modal dialog, so the command is put back as a new event for
      // the dialog's own loop to fetch.
      PutEvent(TEvent::Command(cmYes));
      ClearEvent(e);
    }
  }
};

TEST(ViewsTest, ClicksOnTheProgramsOwnLinesReachThemDuringAModalDialog) {
  TestProgram p({{0, 0xFFFF, {{"~F9~ No", kbF9, cmNo}}}});
  p.app->Insert(new Banner(TRect(0, 0, 80, 1)));
  auto* d = new TDialog(TRect(0, 0, 40, 10), "Modal");
  p.backend.Click(5, 0);  // a single click does nothing
  p.backend.Click(5, 0, true);
  EXPECT_EQ(p.Exec(d), cmYes);
  // The item is drawn as " F9 No", so column 2 lies on it.
  p.backend.Click(2, 24);  // the status line item
  EXPECT_EQ(p.Exec(d), cmNo);
  delete d;
}

// The program follows the back end's size at its next event: the desktop,
// top and status lines grow and shrink with it (at most 80 columns, at
// least three rows), a window keeps its place, and coming back to the first
// size shows the first screen again. Ctrl-L repaints and reaches no view.
TEST(ViewsTest, TheProgramFollowsTheScreenSizeAndCtrlLRepaints) {
  TestProgram p;
  auto* w = new TWindow(TRect(0, 0, 40, 10), "Box", wnNoNumber);
  // Set before Insert, which does the centring. The desktop is 80 by 23: (80 - 40) / 2 = 20 and
  // (23 - 10) / 2 = 6, hence the bounds (20, 6, 60, 16) expected below.
  w->options |= ofCentered;
  DeskTop->Insert(w);
  auto screen = [&] {
    p.app->Flush();
    std::vector<std::string> rows;
    for (int y = 0; y < p.backend.shown.Height(); ++y) rows.push_back(p.backend.Row(y));
    return rows;
  };
  const std::vector<std::string> first = screen();
  auto next = [&](int width, int height) {
    p.backend.Resize(width, height);
    // The new size is noticed when an event is fetched; the key gives GetEvent something to return
    // and must come through unharmed.
    p.backend.Key('x');
    TEvent e;
    p.app->GetEvent(e);
    EXPECT_EQ(e.keyDown.keyCode & 0xFF, 'x');
    return screen();
  };
  struct Case { int width, height, shownWidth, shownHeight; };
  // 70 by 22 is taken as it is, 100 columns are held to 80, and 2 rows are raised to 3, which
  // leaves the desktop one row.
  for (const Case& c : {Case{70, 22, 70, 22}, Case{100, 30, 80, 30}, Case{20, 2, 20, 3}}) {
    const std::vector<std::string> rows = next(c.width, c.height);
    // ASSERT, because rows[0] and rows.back() below need the rows to exist.
    ASSERT_EQ(static_cast<int>(rows.size()), c.shownHeight) << c.width;
    EXPECT_EQ(static_cast<int>(rows[0].size()), c.shownWidth) << c.width;
    EXPECT_EQ(rows.back().substr(0, 11), " Alt-X Exit") << c.width;
    EXPECT_EQ(DeskTop->size.y, c.shownHeight - 2) << c.width;
    EXPECT_EQ(w->GetBounds(), TRect(20, 6, 60, 16)) << c.width;
  }
  EXPECT_EQ(next(80, 25), first);

  p.backend.Key(kbCtrlL);
  // Queued behind Ctrl-L: getting 'y' from the first GetEvent shows that Ctrl-L was used up on the
  // way.
  p.backend.Key('y');
  TEvent e;
  p.app->GetEvent(e);
  EXPECT_EQ(e.keyDown.keyCode & 0xFF, 'y');
  EXPECT_EQ(p.backend.invalidations, 1);
  EXPECT_EQ(screen(), first);
}

}  // namespace
}  // namespace tui
