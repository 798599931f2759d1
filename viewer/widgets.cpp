/*
 * Draws the viewer's small windows and checks what is typed into its number fields. Progress flows
 * from SetProgress through the view's Draw to Rows, which builds the text from the mask, the
 * counts and the clock. A status message swaps its cells with the bottom screen row and swaps them
 * back when it goes. The number line filters keys as they come, and checks the whole value against
 * its range when the user leaves it by Tab or closes the dialog; both checks rest on ParseNumber.
 * Windows and messages flush the screen themselves after a change.
 */
#include "viewer/widgets.h"

#include <algorithm>
#include <cstdlib>

#include "common/strings.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"

using namespace tui;

namespace {

// Taken from the platform's Env, so a replaced clock drives it. The result runs from 0 at
// midnight; 18:30:00 gives 66600.
int32_t SecondsOfDay() {
  platform::DateTime t = platform::GetEnv()->Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

// The negation is done unsigned because -INT32_MIN would overflow an int32_t; that one value comes
// back as itself.
int32_t Abs(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

// The long work that shows these views doesn't run the event loop, so the
// screen is shown at once.
void ShowNow() {
  if (Application) Application->Flush();
}

}  // namespace

// ---------------------------------------------------------------- progress

TProgressView::TProgressView(const TRect& bounds, int32_t total, uint8_t mask)
    : TView(bounds), Mask(mask), Total(Abs(total)), StartTime(SecondsOfDay()) {}

std::vector<std::string> TProgressView::Rows() {
  int w = size.x;
  // The product is made in 64 bits, as Processed * 100 would overflow 32 bits above 21474836. An
  // empty job (Total 0) shows 0 percent instead of dividing by zero.
  uint8_t percent = Total == 0 ? 0 : static_cast<uint8_t>((static_cast<int64_t>(Processed) * 100) / Total);
  // Scaled to the full width, though the bar leaves a blank cell at both ends. With 36 cells, 50
  // percent gives 18, less 2 makes 16 solid cells, and shaded ones fill up to 34; 5 percent gives
  // 1, so no solid cell at all.
  int barLen = (percent * w) / 100;
  std::vector<std::string> rows;
  static const uint8_t kKinds[] = {0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  for (uint8_t kind : kKinds) {
    std::string row;
    // Bit 0x80 is forced on, so the blank top row comes with any mask. The order of kKinds, not of
    // the bits in Mask, sets the order of the rows.
    switch ((Mask | 0x80) & kind) {
      case 0x80: row = " "; break;
      case 0x01: {
        std::string bar;
        while (static_cast<int>(bar.size()) < barLen - 2) bar.push_back('\xDB');
        while (static_cast<int>(bar.size()) < w - 2) bar.push_back('\xB1');
        row = " " + bar + " ";
        break;
      }
      case 0x02: row = platform::Format(" Total             :%9d", {Total}); break;
      case 0x04: row = platform::Format(" Processed         :%9d", {Processed}); break;
      case 0x08: row = platform::Format("                 % :%9d", {static_cast<int>(percent)}); break;
      case 0x10: {
        int32_t e = SecondsOfDay() - StartTime;
        // Started at 23:59:50 (86390) and drawn at 00:00:10 (10), e is -86380 and becomes 20
        // seconds. Without a date the count starts again after a full day.
        if (e < 0) e += 86400;  // the work passed midnight
        row = platform::Format(" Elapsed time      : %02d:%02d:%02d", {e / 3600, (e / 60) % 60, e % 60});
        break;
      }
      case 0x20: {
        uint64_t free = platform::GetEnv()->FreeMemory();
        row = platform::Format(" Free memory       : %8d byte", {static_cast<long long>(free)});
        break;
      }
      // This continues the for loop, so a kind missing from the mask leaves no empty row.
      default: continue;
    }
    row.resize(std::max<size_t>(row.size(), w), ' ');
    rows.push_back(row.substr(0, w));
  }
  return rows;
}

// The rows are built anew at each draw, which brings the elapsed time up to date. Every line is
// blanked first, so rows beyond the list don't keep old text.
void TProgressView::Draw() {
  uint8_t attr = Colors().frameActive;
  std::vector<std::string> rows = Rows();
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', attr, size.x);
    if (y < static_cast<int>(rows.size())) b.MoveStr(0, rows[y], attr);
    WriteLine(0, y, size.x, 1, b);
  }
}

namespace {

// Counts just the six bits that Rows can show; a higher bit must not add to the window's height.
int BitsSet(uint8_t mask) {
  int n = 0;
  for (int i = 0; i < 6; ++i) n += (mask >> i) & 1;
  return n;
}

// The height is one row per bit, the blank top row and two frame rows: mask 0x1F gives 5 + 3 = 8.
// On a desktop of 80 by 23 that puts the window at 21, 7; without a desktop it stays at 0, 0.
TRect ProgressBounds(uint8_t mask) {
  int n = BitsSet(mask);
  TRect r(0, 0, 38, n + 3);
  if (DeskTop) r.Move((DeskTop->size.x - 38) / 2, (DeskTop->size.y - (n + 3)) / 2);
  return r;
}

}  // namespace

TProgressWindow::TProgressWindow(const std::string& title, int32_t total, uint8_t mask)
    : TWindow(ProgressBounds(mask), title, wnNoNumber) {
  flags = 0;
  TRect inner = GetExtent();
  inner.Grow(-1, -1);
  view = new TProgressView(inner, total, mask);
  Insert(view);
  // The window goes into Application itself, above the desktop, though it was centred by the
  // desktop's size.
  if (Application) {
    Application->Insert(this);
    Select();
  }
  ShowNow();
}

void TProgressWindow::SetProgress(int32_t value) {
  // Wraps the value into 0..Total: with Total 100, 101 shows as 0 and -150 as 49. The divisor
  // Total + 1 keeps 100 percent reachable and isn't zero for Total 0; 64 bits keep it from
  // overflowing at INT32_MAX.
  view->Processed = static_cast<int32_t>(static_cast<int64_t>(Abs(value)) % (static_cast<int64_t>(view->Total) + 1));
  view->DrawView();
  ShowNow();
}

// ---------------------------------------------------------------- bottom-line message

namespace {
constexpr int kMessageCells = 132;
}

TStatusMessage::TStatusMessage(const std::string& text) {
  Build(text);
  Exchange();
}

TStatusMessage::~TStatusMessage() { Exchange(); }

// Overwrites buffer_, so it may run only while the saved screen row is not in there: before the
// first Exchange, or after one that put the row back.
void TStatusMessage::Build(const std::string& text) {
  buffer_.assign(kMessageCells, TCell{' ', 0x70});
  uint8_t attr = 0x70;
  // The first cell stays blank. A "~" takes no cell, so in "Loading ~base~" the black letters
  // start at cell 9.
  int i = 1;
  for (char c : text) {
    if (c == '~') {
      attr = attr == 0x70 ? 0x00 : 0x70;
      continue;
    }
    if (i >= kMessageCells) break;
    buffer_[i++] = TCell{static_cast<uint8_t>(c), attr};
  }
}

// A swap undoes itself: the first call shows the message and keeps the old row, the second does
// the reverse. With nested messages the inner buffer holds the outer one's row, hence the reverse
// order of removal.
void TStatusMessage::Exchange() {
  if (!Application) return;
  TScreenBuffer& s = Application->screen;
  int y = s.Height() - 1;
  for (int x = 0; x < std::min(s.Width(), kMessageCells); ++x) std::swap(s.At(x, y), buffer_[x]);
  ShowNow();
}

void TStatusMessage::SetText(const std::string& text) {
  // Puts the old row back into the screen first; otherwise Build would wipe the only copy of it.
  Exchange();
  Build(text);
  Exchange();
}

// ---------------------------------------------------------------- wait box

TWaitBox::TWaitBox(const std::string& title, const std::string& text)
    : TWindow(TRect(0, 0, static_cast<int>(text.size()) + 6, 7), title, wnNoNumber) {
  options |= ofCentered;
  // Not selectable, so putting the box on the desktop doesn't take the focus from the window in
  // use.
  options &= static_cast<uint16_t>(~ofSelectable);
  flags = 0;
  auto* t = new TStaticText(TRect(0, 0, static_cast<int>(text.size()), 1), text);
  t->options |= ofCentered;
  Insert(t);
  if (DeskTop) DeskTop->Insert(this);
  ShowNow();
}

// ---------------------------------------------------------------- number line

std::string NumHexText(int32_t v) {
  // Negated as unsigned so that INT32_MIN works too, giving "-$80000000".
  uint32_t a = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  std::string digits;
  // The loop runs at least once, so 0 gives "$0" and not a bare "$".
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[a & 15]);
    a >>= 4;
  } while (a);
  return (v < 0 ? "-$" : "$") + digits;
}

// Takes an optional "-", then an optional "$", then at least one digit; "-" or "$" alone fails. On
// failure *value is left as it was, which GetData relies on.
bool ParseNumber(const std::string& text, int32_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = static_cast<char>(UpCharCP866(text[i]));
    int d = c >= '0' && c <= '9' ? c - '0' : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + d;
    // Checked after every digit, so v can't overflow however long the text is. Decimal allows
    // 2147483648 here for the sake of -2147483648; the plain positive number is refused below.
    if (v > (hex ? 0xFFFFFFFFLL : 2147483648LL)) return false;
  }
  // Unsigned hexadecimal is read as a 32-bit pattern, so "$FFFFFFFF" is -1. After a minus the
  // digits are a magnitude: "-$10" is -16.
  if (hex && !negative) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  else if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

TNumInputLine::TNumInputLine(const TRect& bounds, int maxLen, int32_t min, int32_t max, uint16_t flags)
    : TInputLine(bounds, maxLen), Flags((flags & kNumShowHex) ? (flags | kNumHexAllowed) : flags), Min(min), Max(max) {
  if (Flags & kNumEmptyIsZero) data = "0";
}

// Doesn't check the range: text that can't be parsed gives 0, any other number goes out as it is.
// Writing byte by byte, lowest first, asks no alignment of rec.
void TNumInputLine::GetData(void* rec) {
  int32_t v = 0;
  ParseNumber(data, &v);
  auto* p = static_cast<uint8_t*>(rec);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

void TNumInputLine::SetData(const void* rec) {
  const auto* p = static_cast<const uint8_t*>(rec);
  int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
  // A stored value outside the range is pulled to its nearer end: 300 in 0..255 shows as 255, or
  // "$FF". Min must not be above Max.
  v = std::clamp(v, Min, Max);
  data = (Flags & kNumShowHex) ? NumHexText(v) : LongToText(v);
  if (static_cast<int>(data.size()) > maxLen) data.resize(maxLen);
  SelectAll(true);
}

bool TNumInputLine::RangeOk() {
  // The check may change the text: an empty line becomes "0" and is then tested like a typed 0,
  // which a range starting at 1 still refuses.
  if (data.empty() && (Flags & kNumEmptyIsZero)) data = "0";
  int32_t v = 0;
  return ParseNumber(data, &v) && v >= Min && v <= Max;
}

void TNumInputLine::RangeError() {
  std::string minText = LongToText(Min), maxText = LongToText(Max);
  if (Flags & kNumHexAllowed) {
    minText = Cut(minText + "(" + NumHexText(Min) + ")", 40);
    maxText = Cut(maxText + "(" + NumHexText(Max) + ")", 40);
  }
  std::string head;
  if (owner) {
    // Names the field by the label linked to it, with the hotkey marks removed: "~D~ays ago"
    // becomes "Days ago". Without such a label the message has no heading.
    for (TView* v : owner->Subviews()) {
      auto* label = dynamic_cast<TLabel*>(v);
      if (label && label->link == this) {
        std::string t = label->text;
        t.erase(std::remove(t.begin(), t.end(), '~'), t.end());
        head = "\"" + t + "\"";
        break;
      }
    }
  }
  MessageBox(head + "\r\nValue not within range " + minText + " to " + maxText, mfError | mfOKButton);
}

void TNumInputLine::HandleEvent(TEvent& event) {
  if (event.what == evKeyDown) {
    uint16_t key = event.keyDown.keyCode;
    // Clearing the event keeps the focus here, as the dialog then has no Tab to act on. This must
    // come before the character filter, which lets Tab through as a control code.
    if ((key == kbTab || key == kbShiftTab) && !RangeOk()) {
      RangeError();
      SelectAll(true);
      ClearEvent(event);
      return;
    }
    uint8_t ch = event.keyDown.charCode();
    if (ch != 0) {
      ch = static_cast<uint8_t>(UpCharCP866(static_cast<char>(ch)));
      // Only "-" is tied to a place, the line's start; a "$" in the middle gets in and is refused
      // later by ParseNumber. Letters need a "$" already in the text, so "A" before it is dropped.
      bool pass = (ch >= '0' && ch <= '9') || (ch >= 0x01 && ch <= 0x1B) ||
                  (ch == '-' && Min < 0 && curPos == 0) || (ch == '$' && (Flags & kNumHexAllowed)) ||
                  (ch >= 'A' && ch <= 'F' && data.find('$') != std::string::npos);
      if (!pass) {
        // The refused character is dropped with its key, so its scan code
        // can't act as an Alt key elsewhere.
        ClearEvent(event);
        return;
      }
      event.keyDown.keyCode = static_cast<uint16_t>((key & 0xFF00) | ch);
    }
  }
  TInputLine::HandleEvent(event);
}

bool TNumInputLine::Valid(uint16_t command) {
  bool ok = TInputLine::Valid(command);
  // Cancelling must work with a bad value in the line, and cmValid is no attempt to accept it, so
  // both skip the range. Returning false for other commands, such as cmOK, keeps the dialog open.
  if (ok && command != cmValid && command != cmCancel && !RangeOk()) {
    RangeError();
    Select();
    SelectAll(true);
    return false;
  }
  return ok;
}

// ---------------------------------------------------------------- coloured text

TColorText::TColorText(const TRect& bounds, const std::string& text, uint8_t color)
    : TStaticText(bounds, text), Color(color) {}

uint8_t TColorText::ColorOf() { return AppPalette() == apColor ? Color : Colors().staticText; }

void TColorText::Draw() { DrawIn(ColorOf()); }

// ---------------------------------------------------------------- help

THelpDialog::THelpDialog() : TDialog(TRect(6, 1, 74, 22), "Help") {
  options |= ofCentered;
  kind = WindowKind::kCyan;
  struct Text { int ax, ay, bx, by; uint8_t color; const char* text; };
  // Coordinates are relative to the dialog and "\r" starts a new row, so keys and their texts
  // match only by position. The entry for Enter is wider than its box and wraps to two rows, which
  // is why that box ends at row 16 while the key column ends at 15.
  static const Text kTexts[] = {
      {5, 2, 8, 11, 0x3E, "F1\rF2\rF3\rF4\rF6\rF7\rF8\rF9\rF10"},
      {10, 2, 30, 11, 0x30,
       "This help\rDisplay parameters\rPeek file\rSections management\rDecode to...\r"
       "Search files\rDelete\rProgram options\rExit program"},
      {36, 2, 42, 15, 0x3E,
       "Alt-F4\rAlt-F5\rAlt-F6\rAlt-F7\rAlt-F9\rAlt-F\rAlt-X\rSh-F2\rSh-F3\rSh-F9\rSpace\rIns\rEnter"},
      {44, 2, 64, 12, 0x30,
       "Write sections to...\rPanel on/off\rDecode all selected\rSearch dupe files\r"
       "Reset index status\rFreeze current file\rExit viewer\rEdit comment\rForce comment\rSave options"},
      {44, 12, 65, 16, 0x30, "Select area\rToggle item selection\rView first section (or peek if swapped)"},
      {36, 16, 38, 19, 0x3E, "+\r-\r*"},
      {44, 16, 58, 19, 0x30, "Select by mask\rUnselect all\rSelect all"},
      {10, 11, 30, 19, 0x30,
       "Ready to decode\rDecoded with error\rDuplicate result\rTodays incomplete\rIncomplete\r"
       "Purgeable incomplete\rFreezed by user\rDecoded file"},
  };
  for (const Text& t : kTexts) Insert(new TColorText(TRect(t.ax, t.ay, t.bx, t.by), t.text, t.color));
  static const uint8_t kLegend[] = {0x3F, 0x3A, 0x32, 0x3B, 0x3D, 0x3C, 0x38, 0x37};
  // One square for each of the eight rows of the last text above, which also starts at row 11; the
  // colours must stay in the order of its lines.
  for (int i = 0; i < 8; ++i) Insert(new TColorText(TRect(6, 11 + i, 7, 12 + i), "\xFE", kLegend[i]));
}

// An owned window goes through its owner, which must let go of it before it is freed; one that was
// not inserted is deleted directly. Either way the caller's pointer is dead afterwards.
void CloseWindow(TView* window) {
  if (!window) return;
  if (window->owner) window->owner->Destroy(window);
  else delete window;
}
