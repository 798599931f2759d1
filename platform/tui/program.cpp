#include "platform/tui/program.h"

#include <algorithm>

namespace tui {

// The one text-mode application of a process and its three top views,
// which every view reaches as the framework's do.
TProgram* Application = nullptr;
TDeskTop* DeskTop = nullptr;
TStatusLine* StatusLine = nullptr;
TMenuBar* MenuBar = nullptr;

namespace {
// At most 80 columns are used, whatever the terminal's width.
constexpr int kMaxColumns = 80;
}

TPoint TProgram::LayoutSize(int width, int height) {
  return {std::clamp(width, 1, kMaxColumns), std::max(height, 3)};
}

TProgram::TProgram(TBackend* aBackend)
    : TGroup(TRect({0, 0}, LayoutSize(aBackend->Width(), aBackend->Height()))), backend(aBackend) {
  Application = this;
  screen.Resize(size.x, size.y);
  state = sfVisible | sfSelected | sfFocused | sfModal;
  options = 0;
}

TProgram::~TProgram() {
  // The parts go with the group; the globals must not outlive them.
  DeskTop = nullptr;
  StatusLine = nullptr;
  MenuBar = nullptr;
  if (Application == this) Application = nullptr;
}

void TProgram::InitViews() {
  TRect r = GetExtent();
  StatusLine = InitStatusLine(TRect(0, r.b.y - 1, r.b.x, r.b.y));
  MenuBar = InitMenuBar(TRect(0, 0, r.b.x, 1));
  DeskTop = InitDeskTop(TRect(0, 1, r.b.x, r.b.y - 1));
  if (DeskTop) Insert(DeskTop);
  if (StatusLine) Insert(StatusLine);
  if (MenuBar) Insert(MenuBar);
  Redraw();
}

TStatusLine* TProgram::InitStatusLine(const TRect& bounds) {
  return new TStatusLine(bounds, {{0, 0xFFFF, {{"~Alt-X~ Exit", kbAltX, cmQuit}}}});
}

TMenuBar* TProgram::InitMenuBar(const TRect& bounds) { return new TMenuBar(bounds); }

TDeskTop* TProgram::InitDeskTop(const TRect& bounds) { return new TDeskTop(bounds); }

void TProgram::HandleEvent(TEvent& event) {
  if (event.what == evKeyDown) {
    char c = GetAltChar(event.keyDown.keyCode);
    if (c >= '1' && c <= '9') {
      if (Message(DeskTop, evBroadcast, cmSelectWindowNum,
                  reinterpret_cast<void*>(static_cast<intptr_t>(c - '0'))))
        ClearEvent(event);
    }
  }
  TGroup::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmQuit) {
    EndModal(cmQuit);
    ClearEvent(event);
  }
}

void TProgram::Idle() {}

void TProgram::Flush() {
  // The cursor of the focused view, when it shows one where it can be seen.
  TView* v = this;
  while (auto* g = dynamic_cast<TGroup*>(v)) {
    if (!g->current) break;
    v = g->current;
  }
  bool visible = v && (v->state & sfCursorVis) && (v->state & sfFocused) && v->Exposed() &&
                 v->cursor.x >= 0 && v->cursor.x < v->size.x && v->cursor.y >= 0 &&
                 v->cursor.y < v->size.y && v->CellVisible(v->MakeGlobal(v->cursor));
  backend->Flush(screen, visible ? v->MakeGlobal(v->cursor) : TPoint{0, 0}, visible);
}

bool TProgram::FollowScreenSize() {
  const TPoint want = LayoutSize(backend->Width(), backend->Height());
  if (want.x == size.x && want.y == size.y) return false;
  ChangeBounds(TRect({0, 0}, want));
  screen.Resize(size.x, size.y);
  Redraw();
  return true;
}

void TProgram::Repaint() {
  backend->Invalidate();
  Redraw();
}

void TProgram::GetEvent(TEvent& event) {
  for (;;) {
    NextEvent(event);
    if (event.what != evKeyDown || event.keyDown.keyCode != kbCtrlL) break;
    Repaint();
  }
  // The status line turns its keys into commands before the views see them.
  if (StatusLine && event.what == evKeyDown) StatusLine->HandleEvent(event);
  // A click on the program's own lines (status line, top line and what sits
  // on it) reaches them even while a modal view runs on the desktop.
  if (event.what == evMouseDown) {
    const auto& subs = Subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      TView* v = *it;
      if (v == DeskTop || v == topView || !(v->state & sfVisible) || !v->MouseInView(event.mouse.where)) continue;
      if (v->eventMask & evMouseDown) v->HandleEvent(event);
      break;
    }
  }
}

void TProgram::NextEvent(TEvent& event) {
  event = TEvent();
  for (;;) {
    FollowScreenSize();
    if (commandSetChanged) {
      commandSetChanged = false;
      Message(this, evBroadcast, cmCommandSetChanged, nullptr);
    }
    if (StatusLine) StatusLine->Update();
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      break;
    }
    Flush();
    if (backend->GetEvent(&event, false)) break;
    Idle();
    if (!pending_.empty() || FollowScreenSize()) continue;
    Flush();
    if (backend->GetEvent(&event, true)) break;
  }
}

void TProgram::Redraw() {
  screen.Fill(TCell{' ', 0x07});
  DrawView();
}

uint16_t TProgram::ExecuteDialog(TDialog* dialog, void* data) {
  if (!dialog) return cmCancel;
  if (data) dialog->SetData(data);
  uint16_t r = DeskTop->ExecView(dialog);
  if (r != cmCancel && data) dialog->GetData(data);
  delete dialog;
  return r;
}

void TProgram::Suspend() {
  Flush();
  backend->Suspend();
}

void TProgram::Resume() {
  backend->Resume();
  Redraw();
  Flush();
}

}  // namespace tui
