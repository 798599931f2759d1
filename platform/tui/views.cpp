/*
 * Keeps a tree of views, draws it into the application's screen buffer and passes events down it.
 * Each group holds its subviews from back to front and owns them; that one order decides painting,
 * clipping, mouse hits and the layout of data records. Drawing goes from DrawView through Draw to
 * WriteBuf, which stores the cells that no view in front covers. Keys and commands go round a
 * group in three passes, mouse events to the front view under the pointer, broadcasts to all
 * subviews. A modal view runs its own event loop inside ExecView until EndModal gives it a result.
 */
#include "platform/tui/views.h"

#include <algorithm>

#include "platform/tui/program.h"

namespace tui {

// The application's one set of enabled commands, shared by every view.
TView::TCommandSet TView::curCommandSet = [] {
  TCommandSet s;
  s.set();
  return s;
}();
// Raised when a command's state really changes, not when it is set to what it already was.
bool TView::commandSetChanged = false;

TView::TView(const TRect& bounds) { SetBounds(bounds); }

TView::~TView() {
  // A view deleted on its own leaves its owner's list here. A group that deletes its subviews
  // clears their owner first, so this step is then skipped.
  if (owner) owner->Remove(this);
}

void TView::SetBounds(const TRect& bounds) {
  origin = bounds.a;
  size = bounds.b - bounds.a;
}

void TView::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', Colors().staticText, size.x);
  WriteLine(0, 0, size.x, size.y, b);
}

void TView::HandleEvent(TEvent& event) {
  if (event.what == evMouseDown) {
    // The click that selects a view is used up by selecting it, unless ofFirstClick lets the view
    // act on that same click.
    if (!(state & (sfSelected | sfDisabled)) && (options & ofSelectable)) {
      Select();
      if (!(options & ofFirstClick)) ClearEvent(event);
    }
  }
}

void TView::SetState(uint16_t aState, bool enable) {
  if (enable) state |= aState;
  else state &= static_cast<uint16_t>(~aState);
  // The bits are changed even without an owner; the redrawing and the broadcast below need one.
  if (!owner) return;
  if (aState & sfVisible) {
    // The owner is redrawn as a whole because hiding a view uncovers whatever lies behind it.
    if (owner->Exposed()) owner->DrawView();
    if (!enable && owner->current == this) {
      owner->SetCurrent(nullptr);
      owner->ResetCurrent();
    }
  }
  if (aState & sfFocused) {
    Message(owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
    DrawView();
  }
}

bool TView::Valid(uint16_t) { return true; }

uint16_t TView::GetHelpCtx() { return (state & sfDragging) ? static_cast<uint16_t>(hcDragging) : helpCtx; }

uint16_t TView::Execute() { return cmCancel; }

// The request goes to the top view; a modal group there stores the command, which ends its Execute
// loop.
void TView::EndModal(uint16_t command) {
  if (TView* top = TopView()) top->EndModal(command);
}

void TView::DrawView() {
  if (Exposed()) Draw();
}

// True when this view and all its owners are visible and the chain ends at Application. A tree not
// yet inserted is therefore never drawn.
bool TView::Exposed() const {
  const TView* v = this;
  for (; v; v = v->owner) {
    if (!(v->state & sfVisible)) return false;
    if (!v->owner) return v == Application && Application != nullptr;
  }
  return false;
}

void TView::Select() {
  if (!(options & ofSelectable) || !owner) return;
  // Raised before it becomes current, so that the redraws caused by the new state already see it
  // in front.
  if (options & ofTopSelect) owner->MakeFirst(this);
  owner->SetCurrent(this);
}

TPoint TView::MakeGlobal(TPoint p) const {
  // Each origin is relative to the owner, so they add up. Point (3,0) of a view at (2,1), in a
  // window at (10,5), in a desktop at (0,1), gives (15,7).
  for (const TView* v = this; v; v = v->owner) p = p + v->origin;
  return p;
}

TPoint TView::MakeLocal(TPoint p) const {
  for (const TView* v = this; v; v = v->owner) p = p - v->origin;
  return p;
}

TView* TView::TopView() { return Application ? (Application->topView ? Application->topView : Application) : nullptr; }

void TView::PutEvent(const TEvent& event) {
  if (Application) Application->PutEvent(event);
}

// Climbs from the view to the root. At each level the cell must lie inside the view and outside
// all visible siblings that come later in the list, since those are in front.
bool TView::CellVisible(TPoint g) const {
  for (const TView* v = this; v; v = v->owner) {
    TRect mine(v->MakeGlobal({0, 0}), v->MakeGlobal(v->size));
    if (!mine.Contains(g)) return false;
    const TGroup* o = v->owner;
    if (!o) break;
    const auto& subs = o->Subviews();
    // Relies on a view with an owner being in that owner's list whenever something draws.
    auto it = std::find(subs.begin(), subs.end(), v);
    for (++it; it != subs.end(); ++it) {
      const TView* front = *it;
      if (!(front->state & sfVisible)) continue;
      TRect r(front->MakeGlobal({0, 0}), front->MakeGlobal(front->size));
      if (r.Contains(g)) return false;
    }
  }
  return true;
}

// The cells are w by h, row after row. Each is tested by itself, so a partly covered or partly
// outside view still gets its visible cells; the rest are dropped silently. Only the screen buffer
// changes here, not the terminal.
void TView::WriteBuf(int x, int y, int w, int h, const TCell* cells) {
  if (!Exposed() || !Application) return;
  TScreenBuffer& s = Application->screen;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      TPoint local{x + col, y + row};
      if (local.x < 0 || local.y < 0 || local.x >= size.x || local.y >= size.y) continue;
      TPoint g = MakeGlobal(local);
      if (g.x < 0 || g.y < 0 || g.x >= s.Width() || g.y >= s.Height()) continue;
      if (!CellVisible(g)) continue;
      s.At(g.x, g.y) = cells[row * w + col];
    }
  }
}

void TView::WriteLine(int x, int y, int w, int h, const TDrawBuffer& b) {
  // The same buffer row is repeated h times, which is how Draw fills a whole area from one line.
  for (int row = 0; row < h; ++row) WriteBuf(x, y + row, std::min(w, TDrawBuffer::kMax), 1, b.Data());
}

void TView::WriteChar(int x, int y, uint8_t ch, uint8_t attr, int count) {
  TDrawBuffer b;
  b.MoveChar(0, ch, attr, count);
  WriteLine(x, y, count, 1, b);
}

void TView::WriteStr(int x, int y, const std::string& text, uint8_t attr) {
  TDrawBuffer b;
  int n = b.MoveStr(0, text, attr);
  WriteLine(x, y, n, 1, b);
}

const TWindowColors& TView::Colors() const {
  // The nearest enclosing window, the view itself included, sets the colours; a view outside any
  // window gets the gray set.
  for (const TView* v = this; v; v = v->owner)
    if (auto* w = dynamic_cast<const TWindow*>(v)) return Scheme().Of(w->kind);
  return Scheme().Of(WindowKind::kGray);
}

// Commands above 255 have no bit in the set and always count as enabled.
bool TView::CommandEnabled(uint16_t command) { return command > 255 || curCommandSet.test(command); }

void TView::EnableCommands(std::initializer_list<uint16_t> commands) {
  for (uint16_t c : commands)
    if (c < 256 && !curCommandSet.test(c)) curCommandSet.set(c), commandSetChanged = true;
}

void TView::DisableCommands(std::initializer_list<uint16_t> commands) {
  for (uint16_t c : commands)
    if (c < 256 && curCommandSet.test(c)) curCommandSet.reset(c), commandSetChanged = true;
}

TView::TCommandSet TView::GetCommands() { return curCommandSet; }

void TView::SetCommands(const TCommandSet& set) {
  if (set != curCommandSet) commandSetChanged = true;
  curCommandSet = set;
}

void* Message(TView* receiver, uint16_t what, uint16_t command, void* infoPtr) {
  if (!receiver) return nullptr;
  TEvent e = TEvent::Command(command, infoPtr, what);
  receiver->HandleEvent(e);
  // The result is non-null only if a handler cleared the event, and is then whatever infoPtr the
  // event holds.
  return e.what == evNothing ? e.message.infoPtr : nullptr;
}

// ---------------------------------------------------------------- TGroup

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
  options |= ofSelectable;
  // The group accepts every kind of event; each subview's own mask is tested later, in
  // DoHandleEvent.
  eventMask = 0xFFFF;
}

TGroup::~TGroup() {
  while (!subviews_.empty()) {
    TView* p = subviews_.back();
    subviews_.pop_back();
    // Cleared before the delete, so that the subview's destructor does not call Remove on a group
    // that is being destroyed.
    p->owner = nullptr;
    delete p;
  }
}

void TGroup::Draw() {
  // Back to front, so views in front paint last. The copy keeps the loop valid if the list changes
  // meanwhile, but it does not keep a destroyed view alive.
  for (TView* p : std::vector<TView*>(subviews_)) {
    if (!(p->state & sfVisible)) continue;
    if (p->options & ofFramed) DrawFrameAround(p);
    p->Draw();
  }
}

void TGroup::ChangeBounds(const TRect& bounds) {
  // Must be taken before SetBounds overwrites size. If an 80x25 owner becomes 100x30, d is (20,5),
  // and a status line at (0,24)-(80,25) goes to (0,29)-(100,30).
  const TPoint d = (bounds.b - bounds.a) - size;
  SetBounds(bounds);
  if (d.x == 0 && d.y == 0) return;
  for (TView* p : subviews_) {
    if (!p->growMode) continue;
    TRect r = p->GetBounds();
    if (p->growMode & gfGrowLoX) r.a.x += d.x;
    if (p->growMode & gfGrowLoY) r.a.y += d.y;
    if (p->growMode & gfGrowHiX) r.b.x += d.x;
    if (p->growMode & gfGrowHiY) r.b.y += d.y;
    p->ChangeBounds(r);
  }
}

void TGroup::DrawFrameAround(TView* p) {
  uint8_t attr = Colors().framePassive;
  TRect r = p->GetBounds();
  // The frame lies one cell outside the view, in the group's own cells: a view at (5,3)-(15,6)
  // gets a frame at (4,2)-(16,7).
  r.Grow(1, 1);
  WriteChar(r.a.x, r.a.y, 0xDA, attr, 1);
  WriteChar(r.a.x + 1, r.a.y, 0xC4, attr, r.Width() - 2);
  WriteChar(r.b.x - 1, r.a.y, 0xBF, attr, 1);
  for (int y = r.a.y + 1; y < r.b.y - 1; ++y) {
    WriteChar(r.a.x, y, 0xB3, attr, 1);
    WriteChar(r.b.x - 1, y, 0xB3, attr, 1);
  }
  WriteChar(r.a.x, r.b.y - 1, 0xC0, attr, 1);
  WriteChar(r.a.x + 1, r.b.y - 1, 0xC4, attr, r.Width() - 2);
  WriteChar(r.b.x - 1, r.b.y - 1, 0xD9, attr, 1);
}

// Takes ownership and puts the view in front. It becomes current if it can be selected and either
// nothing is current or it has ofTopSelect. Centring uses the sizes at this moment and is not
// repeated when the group is resized.
void TGroup::Insert(TView* p) {
  if (!p) return;
  if (p->options & ofCenterX) p->origin.x = (size.x - p->size.x) / 2;
  if (p->options & ofCenterY) p->origin.y = (size.y - p->size.y) / 2;
  p->owner = this;
  subviews_.push_back(p);
  if ((p->options & ofSelectable) && !(p->state & sfDisabled) && (p->state & sfVisible) &&
      (!current || (p->options & ofTopSelect)))
    SetCurrent(p);
  p->DrawView();
}

// Takes the view out without deleting it, so the caller owns it afterwards. A view that is not in
// the list is ignored.
void TGroup::Remove(TView* p) {
  auto it = std::find(subviews_.begin(), subviews_.end(), p);
  if (it == subviews_.end()) return;
  // Done while the view still has its owner, so that its loss of focus can be broadcast.
  if (current == p) SetCurrent(nullptr);
  // Searched again, because the handlers run by SetCurrent may have changed the list and made the
  // first iterator invalid.
  subviews_.erase(std::find(subviews_.begin(), subviews_.end(), p));
  p->owner = nullptr;
  if (!current) ResetCurrent();
  if (Exposed()) DrawView();
}

void TGroup::ResetCurrent() {
  // Goes from the front backwards, so the frontmost view that can be selected takes over. If there
  // is none, current stays as it is.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    TView* v = *it;
    if ((v->options & ofSelectable) && (v->state & sfVisible) && !(v->state & sfDisabled)) {
      SetCurrent(v);
      return;
    }
  }
}

void TGroup::Destroy(TView* p) {
  Remove(p);
  delete p;
}

void TGroup::MakeFirst(TView* p) {
  auto it = std::find(subviews_.begin(), subviews_.end(), p);
  if (it == subviews_.end() || it + 1 == subviews_.end()) return;
  subviews_.erase(it);
  // The end of the list is the front. Nothing may draw between the erase and this line, as
  // CellVisible looks the view up in the list.
  subviews_.push_back(p);
  p->DrawView();
}

// The old view gives up focus and selection before the new one gets them. Focus moves only if this
// group has it. With enterSelect the old view keeps sfSelected, and with leaveSelect the new one
// is not given it again, which lets ExecView borrow the current place and return it.
void TGroup::SetCurrent(TView* p, SelectMode mode) {
  if (current == p) return;
  TView* old = current;
  if (old && (state & sfFocused)) old->SetState(sfFocused, false);
  if (old && mode != enterSelect) old->SetState(sfSelected, false);
  current = p;
  if (p && mode != leaveSelect) p->SetState(sfSelected, true);
  if (p && (state & sfFocused)) p->SetState(sfFocused, true);
}

bool TGroup::FocusNext(bool backwards) {
  if (subviews_.empty()) return false;
  int n = static_cast<int>(subviews_.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (subviews_[i] == current) start = i;
  for (int step = 1; step <= n; ++step) {
    // With no current view the search starts at either end. Otherwise it wraps round: with three
    // views, going back from 0 gives (-1 % 3 + 3) % 3 = 2. The extra n is needed because % keeps
    // the minus sign.
    int i = start < 0 ? (backwards ? n - step : step - 1)
                      : ((start + (backwards ? -step : step)) % n + n) % n;
    TView* p = subviews_[i];
    if (p == current) break;
    if ((p->options & ofSelectable) && (p->state & sfVisible) && !(p->state & sfDisabled)) {
      SetCurrent(p);
      return true;
    }
  }
  return false;
}

TView* TGroup::FirstThat(bool (*test)(TView*, void*), void* arg) {
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (test(*it, arg)) return *it;
  return nullptr;
}

void TGroup::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // Active and dragging spread to all subviews, while focus follows the current one alone. Other
  // states stay on the group itself.
  if (aState & (sfActive | sfDragging))
    for (TView* p : subviews_) p->SetState(aState & (sfActive | sfDragging), enable);
  if ((aState & sfFocused) && current) current->SetState(sfFocused, enable);
}

bool TGroup::Valid(uint16_t command) {
  for (TView* p : std::vector<TView*>(subviews_))
    if (!p->Valid(command)) return false;
  return true;
}

uint16_t TGroup::GetHelpCtx() {
  uint16_t h = current ? current->GetHelpCtx() : static_cast<uint16_t>(hcNoContext);
  // The innermost current view decides; the group's own context is used only if that view has
  // none.
  if (h == hcNoContext) h = TView::GetHelpCtx();
  return h;
}

void TGroup::DoHandleEvent(TView* p, TEvent& event) {
  if (!p || event.what == evNothing) return;
  // Disabled views still get broadcasts, so they can follow changes while they ignore input.
  if ((p->state & sfDisabled) && (event.what & (evMouse | evKeyboard | evCommand))) return;
  if (phase == phPreProcess && !(p->options & ofPreProcess)) return;
  if (phase == phPostProcess && !(p->options & ofPostProcess)) return;
  if (event.what & p->eventMask) p->HandleEvent(event);
}

void TGroup::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what & (evKeyboard | evCommand)) {
    // Views with ofPreProcess come first, then the current view, then those with ofPostProcess. A
    // cleared event stops at DoHandleEvent. If the status line turns a key into a command in the
    // first pass, the remaining passes carry that command instead.
    phase = phPreProcess;
    for (TView* p : std::vector<TView*>(subviews_)) DoHandleEvent(p, event);
    phase = phFocused;
    DoHandleEvent(current, event);
    phase = phPostProcess;
    for (TView* p : std::vector<TView*>(subviews_)) DoHandleEvent(p, event);
    phase = phFocused;
  } else if (event.what & evMouse) {
    // Mouse events and broadcasts may arrive while a key is being passed
    // round this group (a scroll bar reporting its change): they reach every
    // view, whatever phase that key was in.
    Phase saved = phase;
    phase = phFocused;
    TPoint where = event.mouse.where;
    TView* hit = nullptr;
    // The search runs from front to back, so a covered view never gets the click. With no hit the
    // event stays uncleared.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
      if (((*it)->state & sfVisible) && (*it)->MouseInView(where)) {
        hit = *it;
        break;
      }
    DoHandleEvent(hit, event);
    phase = saved;
  } else if (event.what != evNothing) {
    Phase saved = phase;
    phase = phFocused;
    for (TView* p : std::vector<TView*>(subviews_)) DoHandleEvent(p, event);
    phase = saved;
  }
}

void TGroup::EventError(TEvent& event) {
  if (owner) owner->EventError(event);
}

// The inner loop runs until EndModal sets a non-zero command. The outer loop lets Valid refuse it,
// in which case endState is reset and the view goes on running.
uint16_t TGroup::Execute() {
  do {
    endState = 0;
    do {
      TEvent e;
      Application->GetEvent(e);
      HandleEvent(e);
      if (e.what != evNothing) EventError(e);
    } while (endState == 0);
  } while (!Valid(endState));
  return endState;
}

void TGroup::EndModal(uint16_t command) {
  if (state & sfModal) endState = command;
  else TView::EndModal(command);
}

// Runs a view modally and puts back the current view, top view, options and enabled commands
// afterwards. The view is not deleted: it still belongs to the caller, or to its earlier owner.
// The view that was current must outlive the run.
uint16_t TGroup::ExecView(TView* p) {
  if (!p) return cmCancel;
  uint16_t saveOptions = p->options;
  TGroup* saveOwner = p->owner;
  TView* saveTop = Application->topView;
  TView* saveCurrent = current;
  TCommandSet saveCommands = GetCommands();
  Application->topView = p;
  // Without ofSelectable, Insert cannot make the view current in the normal way, which would
  // deselect the old one; the enterSelect call below does it instead.
  p->options &= static_cast<uint16_t>(~ofSelectable);
  p->SetState(sfModal, true);
  if (!saveOwner) Insert(p);
  SetCurrent(p, enterSelect);
  uint16_t result = p->Execute();
  if (!saveOwner) Remove(p);
  // Remove may have chosen another current view, so the saved one is set explicitly.
  SetCurrent(saveCurrent, leaveSelect);
  p->SetState(sfModal, false);
  p->options = saveOptions;
  Application->topView = saveTop;
  SetCommands(saveCommands);
  return result;
}

size_t TGroup::DataSize() {
  size_t n = 0;
  for (TView* p : subviews_) n += p->DataSize();
  return n;
}

void TGroup::GetData(void* rec) {
  auto* out = static_cast<uint8_t*>(rec);
  // The list order is the record layout: subviews of 2 and 4 bytes lie at offsets 0 and 2. SetData
  // must meet the same order, and MakeFirst changes it. The record needs room for DataSize bytes.
  for (TView* p : subviews_) {
    p->GetData(out);
    out += p->DataSize();
  }
}

void TGroup::SetData(const void* rec) {
  auto* in = static_cast<const uint8_t*>(rec);
  for (TView* p : subviews_) {
    p->SetData(in);
    in += p->DataSize();
  }
}

// ---------------------------------------------------------------- TFrame

TFrame::TFrame(const TRect& bounds) : TView(bounds) { eventMask |= evBroadcast; }

void TFrame::Draw() {
  auto* w = dynamic_cast<TWindow*>(owner);
  const TWindowColors& c = Colors();
  bool active = owner && (owner->state & sfActive);
  uint8_t attr = active ? c.frameActive : c.framePassive;
  // Double lines on the active window, single on the others.
  const uint8_t* g = active ? reinterpret_cast<const uint8_t*>("\xC9\xCD\xBB\xBA\xC8\xBC")
                            : reinterpret_cast<const uint8_t*>("\xDA\xC4\xBF\xB3\xC0\xD9");
  TDrawBuffer b;
  for (int y = 0; y < size.y; ++y) {
    if (y == 0 || y == size.y - 1) {
      bool top = y == 0;
      b.MoveChar(0, top ? g[0] : g[4], attr, 1);
      b.MoveChar(1, g[1], attr, size.x - 2);
      b.MoveChar(size.x - 1, top ? g[2] : g[5], attr, 1);
    } else {
      b.MoveChar(0, g[3], attr, 1);
      b.MoveChar(1, ' ', attr, size.x - 2);
      b.MoveChar(size.x - 1, g[3], attr, 1);
    }
    if (y == 0 && w) {
      int width = size.x;
      if (!w->title.empty()) {
        std::string t = " " + w->title + " ";
        // Ten columns are kept free for the corners and marks. In a window 20 wide, a long title
        // is cut to 10 and starts at column 5; at width 10 or less no title is shown.
        int len = std::min<int>(static_cast<int>(t.size()), width - 10);
        if (len > 0) b.MoveStr((width - len) / 2, t.substr(0, len), attr);
      }
      if (w->number != wnNoNumber && w->number < 10) b.MoveChar(width - 4, '0' + w->number, attr, 1);
      if (active && (w->flags & wfClose)) b.MoveCStr(2, "[~\xFE~]", (c.frameIcon << 8) | attr);
      if (active && (w->flags & wfZoom)) b.MoveCStr(width - 5, "[~\x18~]", (c.frameIcon << 8) | attr);
    }
    WriteLine(0, y, size.x, 1, b);
  }
}

void TFrame::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  auto* w = dynamic_cast<TWindow*>(owner);
  if (event.what == evMouseDown && w) {
    TPoint p = MakeLocal(event.mouse.where);
    // Columns 2 to 4 are where Draw puts the close mark, so the two must change together.
    if (p.y == 0 && (w->flags & wfClose) && (owner->state & sfActive) && p.x >= 2 && p.x <= 4) {
      // Posted rather than done here, since closing would delete this frame during its own
      // handler. The owner as infoPtr makes other windows ignore the command.
      TEvent e = TEvent::Command(cmClose, owner);
      PutEvent(e);
      ClearEvent(event);
    }
  }
}

// ---------------------------------------------------------------- TWindow

TWindow::TWindow(const TRect& bounds, const std::string& aTitle, int aNumber)
    : TGroup(bounds), title(aTitle), number(aNumber) {
  options |= ofSelectable | ofTopSelect;
  // Inserted first, the frame is at the back, and the controls added later paint over its blank
  // inside.
  frame = new TFrame(GetExtent());
  Insert(frame);
}

void TWindow::Close() {
  if (Valid(cmClose) && owner) {
    TGroup* o = owner;
    // Deletes this window, so neither Close nor its callers may touch a member afterwards.
    o->Destroy(this);
  }
}

void TWindow::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmClose) {
    if ((flags & wfClose) && (!event.message.infoPtr || event.message.infoPtr == this)) {
      ClearEvent(event);
      if (state & sfModal) {
        // ExecView is still using a modal window, so it is ended by a cancel command instead of
        // being destroyed.
        PutEvent(TEvent::Command(cmCancel));
      } else {
        Close();
        return;
      }
    }
  } else if (event.what == evKeyDown) {
    // Reached only if no subview has used the key, so a control can keep Tab for itself.
    if (event.keyDown.keyCode == kbTab) {
      FocusNext(false);
      ClearEvent(event);
    } else if (event.keyDown.keyCode == kbShiftTab) {
      FocusNext(true);
      ClearEvent(event);
    }
  } else if (event.what == evBroadcast && event.message.command == cmSelectWindowNum &&
             event.message.infoPtr == reinterpret_cast<void*>(static_cast<intptr_t>(number)) &&
             (options & ofSelectable)) {
    Select();
    ClearEvent(event);
  }
}

void TWindow::SetState(uint16_t aState, bool enable) {
  TGroup::SetState(aState, enable);
  // The inner call carries sfActive alone, so it does not recurse again. It also tells the frame,
  // through TGroup, which line style to draw.
  if (aState & sfSelected) SetState(sfActive, enable);
  if (aState & (sfActive | sfSelected)) DrawView();
}

// ---------------------------------------------------------------- TDialog

TDialog::TDialog(const TRect& bounds, const std::string& aTitle) : TWindow(bounds, aTitle, wnNoNumber) {
  flags = wfMove | wfClose;
  kind = WindowKind::kGray;
}

void TDialog::HandleEvent(TEvent& event) {
  TWindow::HandleEvent(event);
  if (event.what == evKeyDown) {
    if (event.keyDown.keyCode == kbEsc) {
      PutEvent(TEvent::Command(cmCancel));
      ClearEvent(event);
    } else if (event.keyDown.keyCode == kbEnter) {
      // Sent as a broadcast, so that a control can answer Enter without having the focus.
      PutEvent(TEvent::Command(cmDefault, nullptr, evBroadcast));
      ClearEvent(event);
    }
  } else if (event.what == evCommand) {
    switch (event.message.command) {
      case cmOK: case cmCancel: case cmYes: case cmNo:
        // A dialog that is not modal has no loop to end and leaves these commands uncleared.
        if (state & sfModal) {
          EndModal(event.message.command);
          ClearEvent(event);
        }
        break;
      default: break;
    }
  }
}

bool TDialog::Valid(uint16_t command) {
  // Cancelling never asks the controls.
  return command == cmCancel || TGroup::Valid(command);
}

uint16_t TDialog::Execute() {
  uint16_t r = TGroup::Execute();
  // Sent after the controls have accepted OK and before ExecView takes the dialog off the screen.
  if (r == cmOK) Message(this, evBroadcast, cmRecordHistory, nullptr);
  return r;
}

// ---------------------------------------------------------------- desktop, menu bar

TBackground::TBackground(const TRect& bounds, uint8_t aPattern) : TView(bounds), pattern(aPattern) {
  growMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, pattern, Scheme().desktop, size.x);
  WriteLine(0, 0, size.x, size.y, b);
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
  growMode = gfGrowHiX | gfGrowHiY;
  // Inserted first, so it lies behind the windows added later.
  background = new TBackground(GetExtent(), 0xB0);
  Insert(background);
}

TMenuBar::TMenuBar(const TRect& bounds) : TView(bounds) { growMode = gfGrowHiX; }

void TMenuBar::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', Scheme().menuNormal, size.x);
  WriteLine(0, 0, size.x, 1, b);
}

// ---------------------------------------------------------------- TStatusLine

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), defs_(std::move(defs)) {
  // The top edge moves along with the bottom one, so the line keeps its height at the foot of the
  // screen.
  growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  options |= ofPreProcess;
  eventMask |= evBroadcast;
  // Needs defs_ to be filled already, because items_ points into it; defs_ must not be changed
  // after this.
  Update();
}

void TStatusLine::Update() {
  TView* top = TopView();
  uint16_t h = top ? top->GetHelpCtx() : static_cast<uint16_t>(hcNoContext);
  if (h == shownCtx_ && items_) return;
  shownCtx_ = h;
  items_ = nullptr;
  // The first range that holds the context wins, so narrow ranges must come before wide ones. With
  // no match items_ is null and the line is blank.
  for (const TStatusDef& d : defs_)
    if (h >= d.min && h <= d.max) {
      items_ = &d.items;
      break;
    }
  DrawView();
}

void TStatusLine::Draw() {
  const TColorScheme& s = Scheme();
  TDrawBuffer b;
  b.MoveChar(0, ' ', s.menuNormal, size.x);
  int i = 0;
  if (items_) {
    for (const TStatusItem& item : *items_) {
      if (item.text.empty()) continue;
      int l = CStrLen(item.text);
      // Shown when its text fits, even if its closing blank falls off the
      // edge: an 80-column line keeps its last item.
      if (i + l >= size.x) break;
      bool on = CommandEnabled(item.command);
      uint8_t normal = on ? s.menuNormal : s.menuDisabled;
      uint8_t high = on ? s.menuShortcut : s.menuDisabled;
      b.MoveChar(i, ' ', normal, 1);
      b.MoveCStr(i + 1, item.text, static_cast<uint16_t>((high << 8) | normal));
      if (i + l + 1 < size.x) b.MoveChar(i + l + 1, ' ', normal, 1);
      i += l + 2;
    }
  }
  WriteLine(0, 0, size.x, 1, b);
}

const TStatusItem* TStatusLine::ItemAt(int x) const {
  if (!items_) return nullptr;
  int i = 0;
  for (const TStatusItem& item : *items_) {
    if (item.text.empty()) continue;
    // Uses the same width as Draw, the text and two blanks, and skips the same empty items, so
    // clicks match what is shown.
    int k = i + CStrLen(item.text) + 2;
    if (x >= i && x < k) return &item;
    i = k;
  }
  return nullptr;
}

void TStatusLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown) {
    const TStatusItem* item = ItemAt(MakeLocal(event.mouse.where).x);
    ClearEvent(event);
    if (item && CommandEnabled(item->command)) PutEvent(TEvent::Command(item->command));
  } else if (event.what == evKeyDown && items_) {
    for (const TStatusItem& item : *items_) {
      // Items with empty text are matched too, which gives keys that work without being shown. A
      // disabled item is passed over, so a later one with the same key may answer.
      if (item.keyCode == event.keyDown.keyCode && CommandEnabled(item.command)) {
        // The event is rewritten in place, so the pass under way delivers the command without
        // queuing it.
        event = TEvent::Command(item.command);
        return;
      }
    }
  } else if (event.what == evBroadcast && event.message.command == cmCommandSetChanged) {
    DrawView();
  }
}

}  // namespace tui
