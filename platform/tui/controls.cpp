/*
 * Draws the dialog controls and turns keys, clicks and broadcasts into changed values, commands or
 * focus moves. A handler first passes the event to its base class, then acts on what is left and
 * clears the keys and clicks it uses, so that no other view acts on them again. Values go to and
 * from plain byte records through GetData and SetData, whose layouts must agree. Labels and
 * history buttons hold a bare pointer to the control they serve, which has to outlive their use of
 * it. History texts live in one program-wide table by id, filled on a broadcast and offered in a
 * modal list.
 */
#include "platform/tui/controls.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/cp866.h"
#include "platform/format.h"
#include "platform/tui/keys.h"
#include "platform/tui/lists.h"
#include "platform/tui/program.h"

namespace tui {

// Takes the character after the first tilde, in upper case: "Ca~n~cel" gives 'N'. Without a tilde,
// or with nothing after it, the result is 0, which IsHotKey takes as no hot key.
char HotKey(const std::string& text) {
  size_t p = text.find('~');
  if (p == std::string::npos || p + 1 >= text.size()) return 0;
  return platform::Cp866Upper(text[p + 1]);
}

namespace {

// The key is the view's hot letter: Alt and the letter, or in the
// post-process phase the letter alone.
bool IsHotKey(const TView* v, const TEvent& e, char hot) {
  if (!hot || e.what != evKeyDown) return false;
  // A zero Alt code is not compared, or a key event with code 0 would match it.
  if (GetAltCode(hot) != 0 && e.keyDown.keyCode == GetAltCode(hot)) return true;
  uint8_t ch = e.keyDown.charCode();
  // The bare letter counts only in the post-process phase, after the focused view has had the key;
  // otherwise typing an n in an input line could press a button.
  return v->owner && v->owner->phase == TGroup::phPostProcess && ch != 0 &&
         !(e.keyDown.shiftState & (kbAltShift | kbCtrlShift)) &&
         platform::Cp866Upper(static_cast<char>(ch)) == hot;
}

}  // namespace

// ---------------------------------------------------------------- TStaticText

TStaticText::TStaticText(const TRect& bounds, const std::string& aText) : TView(bounds), text(aText) {}

// Wraps the text into at most size.y rows. At width 10, "hello brave world" stops inside "brave"
// after ten characters, goes back to the space at 5 and gives "hello"; "brave" and "world" follow
// in the same way.
std::vector<std::string> TStaticText::Rows() {
  std::string s = GetText();
  std::vector<std::string> rows;
  // The floor of 1 lets a row take at least one character and keeps a negative width from becoming
  // a huge size_t below.
  int width = std::max(1, size.x);
  size_t p = 0, l = s.size();
  bool center = false;
  while (p < l && static_cast<int>(rows.size()) < size.y) {
    // A byte 3 at the start of a row centres it and the wrapped rows after it, until a CR ends the
    // paragraph.
    if (s[p] == 3) {
      center = true;
      ++p;
    }
    size_t start = p, lastBreak = p;
    while (p < l && s[p] != '\r' && p - start < static_cast<size_t>(width)) {
      if (s[p] == ' ') lastBreak = p;
      ++p;
    }
    // A word that doesn't fit goes to the next row, unless it fills a row alone.
    if (p < l && s[p] != '\r' && s[p] != ' ' && lastBreak > start) p = lastBreak;
    std::string row = s.substr(start, p - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // A row of 4 in a width of 10 gets (10 - 4) / 2 = 3 spaces. Rows are no longer than the width,
    // so the count can't be negative.
    if (center) row = std::string((width - static_cast<int>(row.size())) / 2, ' ') + row;
    rows.push_back(row);
    while (p < l && s[p] == ' ') ++p;
    // The spaces were skipped first, so a CR after a full row ends that row and adds no blank one.
    // Two CRs in a row do give a blank row. A lone LF is no line end here.
    if (p < l && s[p] == '\r') {
      center = false;
      ++p;
      if (p < l && s[p] == '\n') ++p;
    }
  }
  return rows;
}

void TStaticText::DrawIn(uint8_t attr) {
  std::vector<std::string> rows = Rows();
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    // The whole width is blanked first, rows past the text included, so nothing of a longer old
    // text stays.
    b.MoveChar(0, ' ', attr, size.x);
    if (y < static_cast<int>(rows.size())) b.MoveStr(0, rows[y].substr(0, size.x), attr);
    WriteLine(0, y, size.x, 1, b);
  }
}

void TStaticText::Draw() { DrawIn(Colors().staticText); }

// ---------------------------------------------------------------- TParamText

TParamText::TParamText(const TRect& bounds, const std::string& format, int paramCount)
    : TStaticText(bounds, format), params(paramCount, 0) {}

std::string TParamText::GetText() {
  // Up to four numbers fill the format's placeholders in order.
  int32_t v[4] = {0, 0, 0, 0};
  // Missing parameters print as 0, and those after the fourth are not shown.
  for (size_t i = 0; i < params.size() && i < 4; ++i) v[i] = params[i];
  return platform::Format(text, {v[0], v[1], v[2], v[3]});
}

void TParamText::SetData(const void* rec) {
  // The record holds four bytes per parameter, low byte first: 2C 01 00 00 gives 300. Going byte
  // by byte needs no alignment of rec.
  const auto* p = static_cast<const uint8_t*>(rec);
  for (size_t i = 0; i < params.size(); ++i)
    params[i] = static_cast<int32_t>(p[4 * i] | (p[4 * i + 1] << 8) | (p[4 * i + 2] << 16) |
                                     (static_cast<uint32_t>(p[4 * i + 3]) << 24));
  DrawView();
}

void TParamText::GetData(void* rec) {
  auto* p = static_cast<uint8_t*>(rec);
  // The shift works on the unsigned value, so a negative number keeps its two's complement bytes:
  // -2 is stored as FE FF FF FF.
  for (size_t i = 0; i < params.size(); ++i)
    for (int k = 0; k < 4; ++k) p[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(params[i]) >> (8 * k));
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(const TRect& bounds, const std::string& aText, TView* aLink)
    : TStaticText(bounds, aText), link(aLink) {
  // A label doesn't take the focus itself, so it asks for keys before and after the focused view
  // gets them.
  options |= ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
}

void TLabel::Draw() {
  const TWindowColors& c = Colors();
  uint8_t normal = light ? c.labelSelected : c.labelNormal;
  TDrawBuffer b;
  b.MoveChar(0, ' ', normal, size.x);
  b.MoveCStr(1, text, static_cast<uint16_t>((c.labelShortcut << 8) | normal));
  WriteLine(0, 0, size.x, 1, b);
}

void TLabel::HandleEvent(TEvent& event) {
  TStaticText::HandleEvent(event);
  // The event is used up even when the link is absent, disabled or not selectable, so the click or
  // key does nothing else.
  if (event.what == evMouseDown || IsHotKey(this, event, HotKey(text))) {
    if (link && (link->options & ofSelectable) && !(link->state & sfDisabled)) link->Select();
    ClearEvent(event);
  } else if (event.what == evBroadcast &&
             (event.message.command == cmReceivedFocus || event.message.command == cmReleasedFocus) &&
             link) {
    // Read from the link itself and not from the message, so a focus change between two other
    // views leaves the label right.
    light = (link->state & sfFocused) != 0;
    DrawView();
  }
}

// ---------------------------------------------------------------- TButton

TButton::TButton(const TRect& bounds, const std::string& aTitle, uint16_t aCommand, uint8_t aFlags)
    : TView(bounds), title(aTitle), command(aCommand), flags(aFlags), amDefault(aFlags & bfDefault) {
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
  // Sets the starting state only; the cmCommandSetChanged broadcast keeps it in step with the
  // command afterwards.
  if (!CommandEnabled(command)) state |= sfDisabled;
}

void TButton::Draw() {
  const TWindowColors& c = Colors();
  uint8_t attr = (state & sfDisabled) ? c.buttonDisabled
                 : (state & sfFocused) ? c.buttonSelected
                 : amDefault           ? c.buttonDefault
                                       : c.buttonNormal;
  uint8_t shortcut = (state & sfDisabled) ? c.buttonDisabled : c.buttonShortcut;
  int w = size.x - 1;  // the last column and row are the shadow
  TDrawBuffer b;
  b.MoveChar(0, ' ', attr, w);
  int l = CStrLen(title);
  // With size.x 12 and a title of length 2, w is 11 and the title starts at (11 - 2) / 2 = 4, the
  // focus marks going to 3 and 6. A title too long to centre starts at 0 and gets no marks.
  int at = (flags & bfLeftJust) ? 1 : std::max(0, (w - l) / 2);
  b.MoveCStr(at, title, static_cast<uint16_t>((shortcut << 8) | attr));
  if ((state & sfFocused) && at > 0) b.PutChar(at - 1, 0x10), b.PutChar(std::min(w - 1, at + l), 0x11);
  b.MoveChar(w, 0xDC, c.buttonShadow, 1);
  WriteLine(0, 0, size.x, 1, b);
  TDrawBuffer s;
  // The lower shadow starts one cell in, so it looks shifted to the right of the button.
  s.MoveChar(0, ' ', c.buttonShadow, 1);
  s.MoveChar(1, 0xDF, c.buttonShadow, w);
  for (int y = 1; y < size.y; ++y) WriteLine(0, y, size.x, 1, s);
}

// With bfBroadcast the owner's views get the command as a message; otherwise it goes in as a
// command event of its own. Both carry this button as the sender.
void TButton::Press() {
  if (flags & bfBroadcast) Message(owner, evBroadcast, command, this);
  else PutEvent(TEvent::Command(command, this));
}

void TButton::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  if (aState & (sfSelected | sfActive | sfDisabled)) DrawView();
}

void TButton::HandleEvent(TEvent& event) {
  if (event.what == evMouseDown && !(state & sfDisabled)) {
    TView::HandleEvent(event);
    // The button acts when the mouse goes down and doesn't wait for its release.
    Press();
    ClearEvent(event);
    return;
  }
  TView::HandleEvent(event);
  switch (event.what) {
    case evKeyDown:
      if (state & sfDisabled) break;
      // The button also sees keys in the phases before and after the focused one. Space and Enter
      // count only in the focused phase, while the hot key may match in the others.
      if (IsHotKey(this, event, HotKey(title)) ||
          ((state & sfFocused) && (event.keyDown.charCode() == ' ' || event.keyDown.keyCode == kbEnter) &&
           owner && owner->phase == TGroup::phFocused)) {
        Press();
        ClearEvent(event);
      }
      break;
    case evBroadcast:
      // Clearing the broadcast keeps a second default button from answering it too.
      if (event.message.command == cmDefault && amDefault && !(state & sfDisabled)) {
        Press();
        ClearEvent(event);
      } else if (event.message.command == cmCommandSetChanged) {
        bool off = !CommandEnabled(command);
        // SetState is called only on a real change, so an unrelated command doesn't cause a
        // redraw.
        if (off != ((state & sfDisabled) != 0)) SetState(sfDisabled, off);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- TInputLine

TInputLine::TInputLine(const TRect& bounds, int aMaxLen) : TView(bounds), maxLen(aMaxLen) {
  state |= sfCursorVis;
  options |= ofSelectable | ofFirstClick;
}

void TInputLine::Draw() {
  const TWindowColors& c = Colors();
  uint8_t color = (state & sfFocused) ? c.inputSelected : c.inputNormal;
  TDrawBuffer b;
  b.MoveChar(0, ' ', color, size.x);
  // The first and last columns are kept for the arrows that show text hidden to the left or right.
  int w = size.x - 2;
  // The test matters because substr throws when its start lies past the end of the text.
  if (firstPos < static_cast<int>(data.size())) b.MoveStr(1, data.substr(firstPos, w), color);
  if (firstPos + w < static_cast<int>(data.size())) b.MoveChar(size.x - 1, 0x10, c.inputArrows, 1);
  if (firstPos > 0) b.MoveChar(0, 0x11, c.inputArrows, 1);
  if (state & sfFocused) {
    // The selection is clipped to the visible part: with firstPos 5, a selection from 0 to 8 and w
    // 10, cells 0 to 2 are marked, one column further right on screen.
    int l = std::max(0, selStart - firstPos), r = std::min(w, selEnd - firstPos);
    for (int i = l; i < r; ++i) b.PutAttribute(i + 1, c.inputNormal);
  }
  WriteLine(0, 0, size.x, size.y, b);
  SetCursor(curPos - firstPos + 1, 0);
}

// Scrolls just far enough to keep the cursor in view. With w 10 and curPos 15, firstPos becomes 6
// and the cursor sits in the last text column. To be called after curPos changes and before
// drawing.
void TInputLine::AdjustFirst() {
  int w = size.x - 2;
  if (curPos < firstPos) firstPos = curPos;
  if (curPos > firstPos + w - 1) firstPos = curPos - w + 1;
  if (firstPos < 0) firstPos = 0;
}

// Equal ends mean no selection, so disabling leaves both at 0 with the cursor at the start.
// Enabling puts the cursor at the end, and a long text is scrolled to show it.
void TInputLine::SelectAll(bool enable) {
  selStart = 0;
  curPos = enable ? static_cast<int>(data.size()) : 0;
  selEnd = curPos;
  firstPos = 0;
  AdjustFirst();
  DrawView();
}

// The selection runs from selStart up to but not including selEnd. Neither scrolls nor redraws;
// the key handler does both afterwards.
void TInputLine::DeleteSelect() {
  if (selStart < selEnd) {
    data.erase(selStart, selEnd - selStart);
    curPos = selStart;
  }
  selStart = selEnd = 0;
}

void TInputLine::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // Coming to the line selects its text, so the first typed character replaces it; leaving drops
  // the selection. A window turning active or passive does the same, but only for its selected
  // line.
  if (aState == sfSelected || (aState == sfActive && (state & sfSelected))) SelectAll(enable);
}

void TInputLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (!(state & sfSelected)) return;
  if (event.what == evMouseDown) {
    int x = MakeLocal(event.mouse.where).x;
    // Text starts in column 1, hence the - 1: a click in column 4 with firstPos 6 puts the cursor
    // at 9. Clicks outside the text go to its nearest end.
    curPos = std::clamp(x + firstPos - 1, 0, static_cast<int>(data.size()));
    selStart = selEnd = 0;
    DrawView();
    ClearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;
  uint16_t key = event.keyDown.keyCode;
  int len = static_cast<int>(data.size());
  bool handled = true;
  bool keepSelection = false;
  switch (key) {
    case kbLeft: if (curPos > 0) --curPos; break;
    case kbRight: if (curPos < len) ++curPos; break;
    case kbHome: curPos = 0; break;
    case kbEnd: curPos = len; break;
    case kbBack:
      if (selStart < selEnd) DeleteSelect();
      else if (curPos > 0) data.erase(--curPos, 1);
      break;
    case kbDel:
      if (selStart < selEnd) DeleteSelect();
      else if (curPos < len) data.erase(curPos, 1);
      break;
    // With sfCursorIns set, typed characters overwrite; without it they are inserted.
    case kbIns: state ^= sfCursorIns; break;
    default: {
      uint8_t ch = event.keyDown.charCode();
      if (key == GetCtrlCode('Y')) {
        data.clear();
        curPos = 0;
      } else if (ch >= ' ' && !(event.keyDown.shiftState & (kbAltShift | kbCtrlShift))) {
        if (selStart < selEnd) DeleteSelect();
        // The old character goes before the length test, so overwriting works in a full line too.
        // With maxLen 3, "abc" and the cursor at 1, an x gives "axc". When inserting, a full line
        // drops the character.
        if (state & sfCursorIns) {
          if (curPos < static_cast<int>(data.size())) data.erase(curPos, 1);
        }
        if (static_cast<int>(data.size()) < maxLen) data.insert(curPos++, 1, static_cast<char>(ch));
      } else {
        handled = false;
        keepSelection = true;
      }
    }
  }
  // An unused key is not cleared and leaves the selection alone, so other views can still act on
  // it.
  if (!handled) return;
  if (!keepSelection) selStart = selEnd = 0;
  AdjustFirst();
  DrawView();
  ClearEvent(event);
}

void TInputLine::GetData(void* rec) {
  auto* p = static_cast<uint8_t*>(rec);
  // Zeroing the whole record first leaves no old bytes behind a short text. The layout is a length
  // byte, then the characters.
  std::fill(p, p + DataSize(), 0);
  size_t n = std::min(data.size(), static_cast<size_t>(maxLen));
  p[0] = static_cast<uint8_t>(std::min<size_t>(n, 255));
  std::copy(data.begin(), data.begin() + n, p + 1);
}

void TInputLine::SetData(const void* rec) {
  const auto* p = static_cast<const uint8_t*>(rec);
  // The stored length is cut to maxLen, so a record made for a longer field can't overfill this
  // one.
  size_t n = std::min<size_t>(p[0], static_cast<size_t>(maxLen));
  data.assign(reinterpret_cast<const char*>(p + 1), n);
  SelectAll(true);
}

// ---------------------------------------------------------------- history

namespace {

constexpr size_t kHistoryMax = 20;
// The table is made on the first call, so it is ready even for code that runs before main.
std::map<uint8_t, std::deque<std::string>>& Histories() {
  static std::map<uint8_t, std::deque<std::string>> h;
  return h;
}

}  // namespace

void HistoryAdd(uint8_t id, const std::string& text) {
  if (text.empty()) return;
  auto& list = Histories()[id];
  // A text used again moves to the front and isn't listed twice. One entry is added per call, so
  // one pop is enough to stay within the limit.
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  list.push_front(text);
  if (list.size() > kHistoryMax) list.pop_back();
}

int HistoryCount(uint8_t id) {
  // Looks up with find, as operator[] would make an empty list for an id that was only asked
  // about.
  auto it = Histories().find(id);
  return it == Histories().end() ? 0 : static_cast<int>(it->second.size());
}

std::string HistoryStr(uint8_t id, int index) {
  auto it = Histories().find(id);
  if (it == Histories().end() || index < 0 || index >= static_cast<int>(it->second.size())) return "";
  return it->second[index];
}

void ClearHistory() { Histories().clear(); }

THistory::THistory(const TRect& bounds, TInputLine* aLink, uint8_t id)
    : TView(bounds), link(aLink), historyId(id) {
  // Needed to see the Down key, which goes to the focused input line first and is left unused
  // there.
  options |= ofPostProcess;
  eventMask |= evBroadcast;
}

void THistory::Draw() {
  const TWindowColors& c = Colors();
  TDrawBuffer b;
  b.MoveCStr(0, "\xDE~\x19~\xDD", static_cast<uint16_t>((c.historyArrow << 8) | c.historySides));
  WriteLine(0, 0, size.x, size.y, b);
}

void THistory::Open() {
  if (!link || HistoryCount(historyId) == 0) return;
  link->Focus();
  // Focus may fail to move, and the list must not open for a line that didn't get it.
  if (!(link->state & sfFocused)) return;
  TRect r = link->GetBounds();
  r.a.x -= 1;
  r.b.x += 1;
  // With the row added on top below, a one-row line gets a box nine rows high: two for the frame
  // and seven for texts, less where the desktop cuts it.
  r.b.y += 7;
  // The link's bounds are in its owner's coordinates, so they go through global ones to reach the
  // desktop's.
  r.a = owner->MakeGlobal(r.a);
  r.b = owner->MakeGlobal(r.b);
  r.a.y -= 1;
  TRect desk = DeskTop->GetExtent();
  r.a = DeskTop->MakeLocal(r.a);
  r.b = DeskTop->MakeLocal(r.b);
  r.Intersect(desk);
  auto* w = new TDialog(r, "");
  w->flags = wfClose;
  w->kind = WindowKind::kCyan;
  TRect inner = w->GetExtent();
  inner.Grow(-1, -1);
  // The bar lies just outside the inner area, on the right side of the frame.
  auto* bar = new TScrollBar(TRect(inner.b.x, inner.a.y, inner.b.x + 1, inner.b.y));
  w->Insert(bar);
  auto* list = new TListBox(inner, 1, bar);
  std::vector<std::string> items;
  // The list box shows a copy, and the focused index is looked up in that same copy after the box
  // closes.
  for (int i = 0; i < HistoryCount(historyId); ++i) items.push_back(HistoryStr(historyId, i));
  list->NewList(items);
  list->doubleClickCommand = cmOK;
  list->enterCommand = cmOK;
  w->Insert(list);
  uint16_t r2 = DeskTop->ExecView(w);
  if (r2 == cmOK && list->range > 0) {
    link->data = items[list->focused].substr(0, link->maxLen);
    link->SelectAll(true);
  }
  // Comes last because the list, which belongs to the window, is still read above.
  delete w;
}

void THistory::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown ||
      (event.what == evKeyDown && event.keyDown.keyCode == kbDown && link && (link->state & sfFocused))) {
    // Cleared before opening, since Open returns only when the list has closed.
    ClearEvent(event);
    Open();
  } else if (event.what == evBroadcast && event.message.command == cmRecordHistory && link) {
    HistoryAdd(historyId, link->data);
  }
}

// ---------------------------------------------------------------- TCluster

TCluster::TCluster(const TRect& bounds, std::vector<std::string> items)
    : TView(bounds), strings(std::move(items)) {
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  state |= sfCursorVis;
  eventMask |= evBroadcast;
}

// Items fill the columns from top to bottom: at height 3, item 4 is in column 1, row 1. The 6 is
// five cells for the box in front of the text and one blank after it.
int TCluster::ColumnWidth(int column) const {
  int h = std::max(1, size.y), w = 0;
  for (int i = column * h; i < (column + 1) * h && i < static_cast<int>(strings.size()); ++i)
    w = std::max(w, CStrLen(strings[i]));
  return w + 6;
}

TPoint TCluster::ItemPos(int item) const {
  int h = std::max(1, size.y);
  int x = 0;
  for (int c = 0; c < item / h; ++c) x += ColumnWidth(c);
  return {x, item % h};
}

// Gives -1 for a point on no item, which the mouse handler passes on to Movable.
int TCluster::ItemAt(TPoint local) const {
  for (int i = 0; i < static_cast<int>(strings.size()); ++i) {
    TPoint p = ItemPos(i);
    if (local.y == p.y && local.x >= p.x && local.x < p.x + ColumnWidth(i / std::max(1, size.y))) return i;
  }
  return -1;
}

void TCluster::DrawBox(const char* icon, char marker) {
  const TWindowColors& c = Colors();
  uint8_t normal = c.clusterNormal;
  uint8_t selected = c.clusterSelected;
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', normal, size.x);
    for (int i = 0; i < static_cast<int>(strings.size()); ++i) {
      TPoint p = ItemPos(i);
      if (p.y != y) continue;
      bool on = ButtonState(i);
      uint8_t attr = !on ? c.clusterDisabled : ((state & sfFocused) && i == sel) ? selected : normal;
      uint8_t hot = !on ? c.clusterDisabled : c.clusterShortcut;
      int w = ColumnWidth(i / std::max(1, size.y));
      b.MoveChar(p.x, ' ', attr, w);
      b.MoveStr(p.x, icon, attr);
      if (Mark(i)) b.PutChar(p.x + 2, static_cast<uint8_t>(marker));
      b.MoveCStr(p.x + 5, strings[i], static_cast<uint16_t>((hot << 8) | attr));
    }
    WriteLine(0, y, size.x, 1, b);
  }
  TPoint cur = ItemPos(sel);
  // The cursor goes on the cell where the marker is drawn.
  SetCursor(cur.x + 2, cur.y);
}

void TCluster::SetButtonState(uint32_t mask, bool enable) {
  if (enable) enableMask |= mask;
  else enableMask &= ~mask;
  // A cluster with nothing left to choose can't take the focus.
  bool any = false;
  for (int i = 0; i < static_cast<int>(strings.size()); ++i) any |= ButtonState(i);
  if (any) options |= ofSelectable;
  else options &= static_cast<uint16_t>(~ofSelectable);
  DrawView();
}

void TCluster::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  if (aState == sfSelected) DrawView();
}

void TCluster::GetData(void* rec) {
  auto* p = static_cast<uint8_t*>(rec);
  // Only the low 16 bits are stored, low byte first; SetData sets the rest of the value to zero.
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void TCluster::SetData(const void* rec) {
  const auto* p = static_cast<const uint8_t*>(rec);
  value = p[0] | (p[1] << 8);
  DrawView();
}

void TCluster::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  // SetButtonState takes this option away when no item is enabled, so such a cluster ignores keys
  // and clicks.
  if (!(options & ofSelectable)) return;
  int n = static_cast<int>(strings.size());
  if (event.what == evMouseDown) {
    int i = ItemAt(MakeLocal(event.mouse.where));
    // Movable has to refuse indexes outside the list: a missed click passes -1 here, and a column
    // step can go past either end.
    if (Movable(i)) {
      sel = i;
      Press(i);
      DrawView();
    }
    ClearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;
  int h = std::max(1, size.y);
  if ((state & sfFocused) && owner && owner->phase == TGroup::phFocused) {
    int step = 0;
    switch (event.keyDown.keyCode) {
      case kbUp: step = -1; break;
      case kbDown: step = 1; break;
      case kbRight: step = h; break;
      case kbLeft: step = -h; break;
      default: break;
    }
    if (step != 0) {
      // Up and Down go round to the next item that can be chosen; Left and
      // Right go by whole columns and stop at the edge.
      int i = sel;
      // Adding n keeps the remainder from going negative: from item 0 of 3, Up gives (0 - 1 + 3) %
      // 3 = 2. The loop ends back at sel if no other item can be chosen. At height 1 a column step
      // is also 1, so Left and Right go round as well.
      if (std::abs(step) == 1) {
        do {
          i = (i + step + n) % n;
        } while (i != sel && !Movable(i));
      } else {
        i = sel + step;
      }
      if (i != sel && Movable(i)) {
        sel = i;
        // An arrow move calls MovedTo and not Press, so moving and choosing can have different
        // effects.
        MovedTo(i);
        DrawView();
      }
      // Cleared even when the move was refused, so an arrow key at the edge doesn't reach another
      // view.
      ClearEvent(event);
      return;
    }
    if (event.keyDown.charCode() == ' ') {
      if (Movable(sel)) Press(sel);
      DrawView();
      ClearEvent(event);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    // This works without the focus too. Items that can't be chosen are passed over, so with a
    // shared letter the first available one is taken.
    if (IsHotKey(this, event, HotKey(strings[i])) && Movable(i)) {
      Select();
      sel = i;
      Press(i);
      DrawView();
      ClearEvent(event);
      return;
    }
  }
}

}  // namespace tui
