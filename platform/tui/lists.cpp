/*
 * Scroll bars and the views tied to them: item lists, a scrolling view and a small text editor. A
 * bar broadcasts cmScrollBarChanged through its owner when SetParams changes its value; the views
 * recognise their own bar by infoPtr and follow it. Lists and the memo also push their position
 * into the bar, and they store it first so that the returning broadcast does not set off another
 * round. Key handlers clear the events they use and leave the rest for other views.
 */
#include "platform/tui/lists.h"

#include <algorithm>

#include "platform/tui/program.h"

namespace tui {

// ---------------------------------------------------------------- TScrollBar

TScrollBar::TScrollBar(const TRect& bounds, bool handleKeyboard) : TView(bounds) {
  if (handleKeyboard) options |= ofPostProcess;
}

// The value is scaled to the cells between the arrows and rounded to the nearest: length 10, range
// 0 to 100 and value 50 give (50 * 7 + 50) / 100 + 1 = 5. An empty range would divide by zero, so
// it answers 1. The wide type keeps the product from overflowing.
int TScrollBar::IndicatorPos() const {
  int s = (Vertical() ? size.y : size.x) - 1;
  if (maxVal == minVal || s < 2) return 1;
  return static_cast<int>((static_cast<long long>(value - minVal) * (s - 2) + (maxVal - minVal) / 2) /
                          (maxVal - minVal)) + 1;
}

void TScrollBar::Draw() {
  const TWindowColors& c = Colors();
  int len = Vertical() ? size.y : size.x;
  TDrawBuffer b;
  b.MoveChar(0, Vertical() ? 0x1E : 0x11, c.scrollControls, 1);
  b.MoveChar(1, 0xB1, c.scrollPage, len - 2);
  b.MoveChar(len - 1, Vertical() ? 0x1F : 0x10, c.scrollControls, 1);
  if (len > 2) b.MoveChar(IndicatorPos(), 0xFE, c.scrollControls, 1);
  if (Vertical()) {
    for (int y = 0; y < size.y; ++y) WriteBuf(0, y, 1, 1, &b[y]);
  } else {
    WriteLine(0, 0, size.x, 1, b);
  }
}

void TScrollBar::SetParams(int v, int min, int max, int pg, int ar) {
  // std::clamp needs min <= max, so an inverted range shrinks to the single value min.
  if (max < min) max = min;
  v = std::clamp(v, min, max);
  bool changed = v != value;
  value = v;
  minVal = min;
  maxVal = max;
  pgStep = pg;
  arStep = ar;
  DrawView();
  // Sent last, when the fields already hold their new values, as receivers read the bar directly.
  // An unchanged value sends nothing, which stops bar and view from answering each other forever.
  if (changed) Message(owner, evBroadcast, cmScrollBarChanged, this);
}

void TScrollBar::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown) {
    Message(owner, evBroadcast, cmScrollBarClicked, this);
    TPoint p = MakeLocal(event.mouse.where);
    int at = Vertical() ? p.y : p.x;
    int len = Vertical() ? size.y : size.x;
    int ind = IndicatorPos();
    // The ends move by a step and the stretches beside the indicator by a page; a click on the
    // indicator changes nothing but is still consumed.
    if (at == 0) SetValue(value - arStep);
    else if (at == len - 1) SetValue(value + arStep);
    else if (at < ind) SetValue(value - pgStep);
    else if (at > ind) SetValue(value + pgStep);
    ClearEvent(event);
  } else if (event.what == evKeyDown && (state & sfVisible)) {
    int v = value;
    uint16_t k = event.keyDown.keyCode;
    if (Vertical()) {
      switch (k) {
        case kbUp: v -= arStep; break;
        case kbDown: v += arStep; break;
        case kbPgUp: v -= pgStep; break;
        case kbPgDn: v += pgStep; break;
        case kbCtrlPgUp: v = minVal; break;
        case kbCtrlPgDn: v = maxVal; break;
        default: return;
      }
    } else {
      switch (k) {
        case kbLeft: v -= arStep; break;
        case kbRight: v += arStep; break;
        case kbCtrlLeft: v -= pgStep; break;
        case kbCtrlRight: v += pgStep; break;
        case kbHome: v = minVal; break;
        case kbEnd: v = maxVal; break;
        default: return;
      }
    }
    Message(owner, evBroadcast, cmScrollBarClicked, this);
    SetValue(v);
    ClearEvent(event);
  }
}

// ---------------------------------------------------------------- TListViewer

TListViewer::TListViewer(const TRect& bounds, int cols, TScrollBar* h, TScrollBar* v)
    : TView(bounds), hScrollBar(h), vScrollBar(v), numCols(std::max(1, cols)) {
  options |= ofFirstClick | ofSelectable;
  eventMask |= evBroadcast;
  if (vScrollBar) {
    // A page in one column keeps a line of the old one in view; several columns move by the full
    // page and step by a whole column.
    int pg = numCols == 1 ? size.y - 1 : size.y * numCols;
    vScrollBar->SetStep(pg, numCols == 1 ? 1 : size.y);
  }
  if (hScrollBar) hScrollBar->SetStep(size.x / numCols, 1);
}

std::string TListViewer::GetText(int, int) { return ""; }

void TListViewer::SetRange(int aRange) {
  range = std::max(0, aRange);
  if (focused >= range) focused = 0;
  if (topItem >= range) topItem = 0;
  if (vScrollBar)
    vScrollBar->SetParams(focused, 0, std::max(0, range - 1), vScrollBar->pgStep, vScrollBar->arStep);
  DrawView();
}

void TListViewer::Draw() {
  const TWindowColors& c = Colors();
  bool active = (state & (sfSelected | sfActive)) == (sfSelected | sfActive);
  // The extra cell holds the divider: 40 cells and two columns make each 21 wide, with the divider
  // at 20 and the second column from 21. HandleEvent uses the same width to find the clicked
  // column.
  int colWidth = size.x / numCols + 1;
  for (int i = 0; i < size.y; ++i) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', c.listNormal, size.x);
    for (int j = 0; j < numCols; ++j) {
      // Items run down a column first: with 10 rows and topItem 0, row 3 of the second column
      // shows item 13.
      int item = j * size.y + i + topItem;
      int curCol = j * colWidth;
      uint8_t color = c.listNormal;
      if (active && focused == item && range > 0) color = c.listFocused;
      else if (item < range && IsSelected(item)) color = c.listSelected;
      b.MoveChar(curCol, ' ', color, colWidth);
      if (item < range) {
        std::string text = GetText(item, colWidth - 2);
        b.MoveStr(curCol + 1, text.substr(0, std::max(0, colWidth - 2)), color);
      }
      if (j < numCols - 1) b.MoveChar(curCol + colWidth - 1, 0xB3, c.listDivider, 1);
    }
    WriteLine(0, i, size.x, 1, b);
  }
  if (active && range > 0) {
    int rel = focused - topItem;
    SetCursor((rel / size.y) * colWidth + 1, rel % size.y);
  }
}

// Scrolls only when the item lies outside the page. item must already be in range, which
// FocusItemNum sees to.
void TListViewer::FocusItem(int item) {
  focused = item;
  int page = size.y * numCols;
  // With several columns topItem stays on a column start: moving down to item 25 with 10 rows and
  // two columns gives 25 - 5 - 10 = 10, so items 10 to 29 show.
  if (item < topItem) topItem = numCols == 1 ? item : item - item % size.y;
  else if (item >= topItem + page)
    topItem = numCols == 1 ? item - size.y + 1 : item - item % size.y - size.y * (numCols - 1);
  if (vScrollBar) vScrollBar->SetValue(item);
  DrawView();
}

void TListViewer::FocusItemNum(int item) {
  // An empty list has nothing to focus, and std::clamp with an upper bound of -1 would be invalid.
  if (range <= 0) return;
  FocusItem(std::clamp(item, 0, range - 1));
}

void TListViewer::SelectItem(int) { Message(owner, evBroadcast, cmListItemSelected, this); }

void TListViewer::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  if (aState & (sfSelected | sfActive)) DrawView();
}

void TListViewer::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evMouseDown) {
    TPoint p = MakeLocal(event.mouse.where);
    int colWidth = size.x / numCols + 1;
    int item = topItem + (p.x / colWidth) * size.y + p.y;
    if (item < range) FocusItemNum(item);
    if (event.mouse.doubleClick && range > 0) {
      SelectItem(focused);
      if (doubleClickCommand) PutEvent(TEvent::Command(doubleClickCommand, this));
    }
    ClearEvent(event);
  } else if (event.what == evKeyDown) {
    uint16_t k = event.keyDown.keyCode;
    if (event.keyDown.charCode() == ' ' && range > 0) {
      SelectItem(focused);
      ClearEvent(event);
      return;
    }
    if (k == kbEnter && enterCommand && range > 0) {
      PutEvent(TEvent::Command(enterCommand, this));
      ClearEvent(event);
      return;
    }
    int page = size.y * numCols, n = focused;
    switch (k) {
      case kbUp: n = focused - 1; break;
      case kbDown: n = focused + 1; break;
      // In a single column Left and Right stay uncleared, so another view can use them.
      case kbRight: if (numCols == 1) return; n = focused + size.y; break;
      case kbLeft: if (numCols == 1) return; n = focused - size.y; break;
      case kbPgDn: n = focused + page; break;
      case kbPgUp: n = focused - page; break;
      case kbHome: case kbCtrlPgUp: n = 0; break;
      case kbEnd: case kbCtrlPgDn: n = range - 1; break;
      default: return;
    }
    FocusItemNum(n);
    ClearEvent(event);
  } else if (event.what == evBroadcast) {
    if (event.message.command == cmScrollBarChanged && vScrollBar && event.message.infoPtr == vScrollBar) {
      // FocusItem also sets the bar, so its own broadcast comes back here with equal values and
      // goes no further.
      if (vScrollBar->value != focused) FocusItemNum(vScrollBar->value);
    } else if (event.message.command == cmScrollBarChanged && hScrollBar && event.message.infoPtr == hScrollBar) {
      DrawView();
    }
  }
}

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(const TRect& bounds, int numCols, TScrollBar* v) : TListViewer(bounds, numCols, nullptr, v) {}

std::string TListBox::GetText(int item, int maxLen) {
  if (item < 0 || item >= static_cast<int>(items.size())) return "";
  return items[item].substr(0, std::max(0, maxLen));
}

void TListBox::NewList(std::vector<std::string> list) {
  items = std::move(list);
  // Reset before SetRange, which passes focused on to the bar.
  focused = 0;
  topItem = 0;
  SetRange(static_cast<int>(items.size()));
  if (range > 0) FocusItem(0);
}

void TListBox::GetData(void* rec) {
  auto* r = static_cast<TListBoxRec*>(rec);
  // Hands out a pointer to the box's own vector, not a copy: it shows later changes and must not
  // outlive the box.
  r->items = &items;
  r->selection = static_cast<uint16_t>(focused);
}

void TListBox::SetData(const void* rec) {
  const auto* r = static_cast<const TListBoxRec*>(rec);
  // NewList takes its argument by value, so a record that GetData filled from this same box is
  // copied before items is replaced. The selection follows afterwards because NewList moves the
  // focus to 0.
  NewList(r->items ? *r->items : std::vector<std::string>());
  FocusItemNum(r->selection);
}

// ---------------------------------------------------------------- TScroller

TScroller::TScroller(const TRect& bounds, TScrollBar* h, TScrollBar* v)
    : TView(bounds), hScrollBar(h), vScrollBar(v) {
  options |= ofSelectable;
  eventMask |= evBroadcast;
}

void TScroller::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', Colors().scrollerNormal, size.x);
  WriteLine(0, 0, size.x, size.y, b);
}

void TScroller::ScrollDraw() {
  TPoint d{hScrollBar ? hScrollBar->value : 0, vScrollBar ? vScrollBar->value : 0};
  if (d == delta) return;
  delta = d;
  DrawView();
}

void TScroller::ScrollTo(int x, int y) {
  if (hScrollBar) hScrollBar->SetValue(x);
  if (vScrollBar) vScrollBar->SetValue(y);
  if (!hScrollBar) delta.x = x;
  if (!vScrollBar) delta.y = y;
  ScrollDraw();
}

void TScroller::SetLimit(int x, int y) {
  limit = {x, y};
  // The largest value is the last one that still fills the view: 100 columns in 80 give 20, and
  // content that fits gives 0. Passing the current value lets SetParams pull it back when content
  // shrinks.
  if (hScrollBar) hScrollBar->SetParams(hScrollBar->value, 0, std::max(0, x - size.x), size.x - 1, 1);
  if (vScrollBar) vScrollBar->SetParams(vScrollBar->value, 0, std::max(0, y - size.y), size.y - 1, 1);
  ScrollDraw();
}

void TScroller::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evBroadcast && event.message.command == cmScrollBarChanged &&
      (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar))
    ScrollDraw();
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(const TRect& bounds, TScrollBar*, TScrollBar* v, int aBufSize)
    : TView(bounds), bufSize(aBufSize), vScrollBar(v) {
  options |= ofSelectable;
  state |= sfCursorVis;
  eventMask |= evBroadcast;
}

// Start and length of each line without its line end, which may be \r\n, \r or \n. The loop runs
// one step past the text to emit the last line, so even empty text has one. "ab\r\nc" gives (0,2)
// and (4,1).
std::vector<std::pair<size_t, size_t>> TMemo::Lines() const {
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(start, i - start);
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

// A position at a line's end belongs to that line. One between \r and \n would count to the next
// line, before its start, so Left, Right, Backspace and Del take the pair as one step.
int TMemo::LineOf(size_t pos) const {
  auto lines = Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (pos <= lines[i].first + lines[i].second) return static_cast<int>(i);
  return static_cast<int>(lines.size()) - 1;
}

void TMemo::Draw() {
  const TWindowColors& c = Colors();
  uint8_t attr = (state & sfFocused) ? c.inputSelected : c.inputNormal;
  auto lines = Lines();
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', attr, size.x);
    int n = topLine + y;
    if (n < static_cast<int>(lines.size())) b.MoveStr(0, text.substr(lines[n].first, std::min<size_t>(lines[n].second, size.x)), attr);
    WriteLine(0, y, size.x, 1, b);
  }
  int line = LineOf(curPos);
  SetCursor(static_cast<int>(curPos - lines[line].first), line - topLine);
}

void TMemo::TrackCursor() {
  int line = LineOf(curPos);
  if (line < topLine) topLine = line;
  if (line >= topLine + size.y) topLine = line - size.y + 1;
  if (vScrollBar) {
    int count = static_cast<int>(Lines().size());
    vScrollBar->SetParams(topLine, 0, std::max(0, count - size.y), size.y - 1, 1);
  }
  DrawView();
}

void TMemo::Insert(const std::string& s) {
  // All or nothing: with one byte free, Enter does not insert half of its \r\n.
  if (text.size() + s.size() > static_cast<size_t>(bufSize)) return;  // the buffer is full
  text.insert(curPos, s);
  curPos += s.size();
}

void TMemo::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evBroadcast && event.message.command == cmScrollBarChanged && vScrollBar &&
      event.message.infoPtr == vScrollBar) {
    topLine = vScrollBar->value;
    DrawView();
    return;
  }
  if (event.what != evKeyDown || !(state & sfSelected)) return;
  auto lines = Lines();
  int line = LineOf(curPos);
  size_t col = curPos - lines[line].first;
  auto moveTo = [&](int l) {
    l = std::clamp(l, 0, static_cast<int>(lines.size()) - 1);
    // The column is cut to the target line's length and not remembered: from column 10 through a
    // line of 4 it goes on at 4.
    curPos = lines[l].first + std::min(col, lines[l].second);
  };
  uint16_t k = event.keyDown.keyCode;
  switch (k) {
    case kbLeft:
      if (curPos > 0) curPos -= (curPos >= 2 && text.compare(curPos - 2, 2, "\r\n") == 0) ? 2 : 1;
      break;
    case kbRight:
      if (curPos < text.size()) curPos += text.compare(curPos, 2, "\r\n") == 0 ? 2 : 1;
      break;
    case kbUp: moveTo(line - 1); break;
    case kbDown: moveTo(line + 1); break;
    case kbPgUp: moveTo(line - size.y); break;
    case kbPgDn: moveTo(line + size.y); break;
    case kbHome: curPos = lines[line].first; break;
    case kbEnd: curPos = lines[line].first + lines[line].second; break;
    case kbEnter: Insert("\r\n"); break;
    case kbBack:
      if (curPos > 0) {
        size_t n = (curPos >= 2 && text.compare(curPos - 2, 2, "\r\n") == 0) ? 2 : 1;
        text.erase(curPos - n, n);
        curPos -= n;
      }
      break;
    case kbDel:
      if (curPos < text.size()) text.erase(curPos, text.compare(curPos, 2, "\r\n") == 0 ? 2 : 1);
      break;
    default: {
      uint8_t ch = event.keyDown.charCode();
      // Returned uncleared, so Alt and Ctrl combinations remain for other views. ch is unsigned,
      // which lets bytes from 0x80 up be typed.
      if (ch < ' ' || (event.keyDown.shiftState & (kbAltShift | kbCtrlShift))) return;
      Insert(std::string(1, static_cast<char>(ch)));
    }
  }
  TrackCursor();
  ClearEvent(event);
}

void TMemo::GetData(void* rec) {
  auto* p = static_cast<uint8_t*>(rec);
  // The record is a two-byte length, low byte first, and then the text: 300 is stored as 0x2C,
  // 0x01. rec must have room for DataSize() bytes; those after the text stay zero.
  std::fill(p, p + DataSize(), 0);
  size_t n = std::min(text.size(), static_cast<size_t>(bufSize));
  p[0] = static_cast<uint8_t>(n);
  p[1] = static_cast<uint8_t>(n >> 8);
  std::copy(text.begin(), text.begin() + n, p + 2);
}

void TMemo::SetData(const void* rec) {
  const auto* p = static_cast<const uint8_t*>(rec);
  size_t n = std::min<size_t>(p[0] | (p[1] << 8), static_cast<size_t>(bufSize));
  text.assign(reinterpret_cast<const char*>(p + 2), n);
  // The old position could lie outside the new text, so it is reset before TrackCursor uses it.
  curPos = 0;
  topLine = 0;
  TrackCursor();
}

}  // namespace tui
