// The basic vocabulary of the text-mode windowing layer: points and
// rectangles in screen cells, events, commands, key codes and view flags.
// Key codes are the PC keyboard's: scan code in the high byte, character in
// the low byte.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tui {

struct TPoint {
  int x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
  TPoint operator+(TPoint o) const { return {x + o.x, y + o.y}; }
  TPoint operator-(TPoint o) const { return {x - o.x, y - o.y}; }
};

struct TRect {
  TPoint a, b;  // b is one past the last column and row
  TRect() = default;
  TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  TRect(TPoint pa, TPoint pb) : a(pa), b(pb) {}
  bool operator==(const TRect&) const = default;
  void Move(int dx, int dy) { a.x += dx; a.y += dy; b.x += dx; b.y += dy; }
  void Grow(int dx, int dy) { a.x -= dx; a.y -= dy; b.x += dx; b.y += dy; }
  void Intersect(const TRect& r) {
    a.x = std::max(a.x, r.a.x); a.y = std::max(a.y, r.a.y);
    b.x = std::min(b.x, r.b.x); b.y = std::min(b.y, r.b.y);
  }
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  bool Contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
};

// Event kinds.
enum : uint16_t {
  evNothing = 0x0000,
  evMouseDown = 0x0001,
  evMouseUp = 0x0002,
  evMouseMove = 0x0004,
  evMouseAuto = 0x0008,
  evMouse = 0x000F,
  evKeyDown = 0x0010,
  evKeyboard = 0x0010,
  evCommand = 0x0100,
  evBroadcast = 0x0200,
  evMessage = 0xFF00,
};

// Shift states of a key event.
enum : uint8_t {
  kbRightShift = 0x01,
  kbLeftShift = 0x02,
  kbShift = 0x03,
  kbCtrlShift = 0x04,
  kbAltShift = 0x08,
};

// Mouse buttons.
enum : uint8_t { mbLeftButton = 0x01, mbRightButton = 0x02 };

class TView;

struct TEvent {
  uint16_t what = evNothing;
  struct {
    uint8_t buttons = 0;
    bool doubleClick = false;
    TPoint where;  // screen position
  } mouse;
  struct {
    uint16_t keyCode = 0;
    uint8_t shiftState = 0;
    uint8_t charCode() const { return keyCode & 0xFF; }
    uint8_t scanCode() const { return keyCode >> 8; }
  } keyDown;
  struct {
    uint16_t command = 0;
    void* infoPtr = nullptr;
  } message;

  static TEvent Key(uint16_t code, uint8_t shift = 0) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = code;
    e.keyDown.shiftState = shift;
    return e;
  }
  static TEvent Command(uint16_t command, void* info = nullptr, uint16_t what = evCommand) {
    TEvent e;
    e.what = what;
    e.message.command = command;
    e.message.infoPtr = info;
    return e;
  }
  static TEvent Mouse(uint16_t what, TPoint where, uint8_t buttons = mbLeftButton,
                      bool doubleClick = false) {
    TEvent e;
    e.what = what;
    e.mouse.where = where;
    e.mouse.buttons = buttons;
    e.mouse.doubleClick = doubleClick;
    return e;
  }
};

// Standard commands.
enum : uint16_t {
  cmValid = 0,
  cmQuit = 1,
  cmError = 2,
  cmMenu = 3,
  cmClose = 4,
  cmZoom = 5,
  cmResize = 6,
  cmNext = 7,
  cmPrev = 8,
  cmHelp = 9,
  cmOK = 10,
  cmCancel = 11,
  cmYes = 12,
  cmNo = 13,
  cmDefault = 14,
  // Broadcasts.
  cmReceivedFocus = 50,
  cmReleasedFocus = 51,
  cmCommandSetChanged = 52,
  cmScrollBarChanged = 53,
  cmScrollBarClicked = 54,
  cmSelectWindowNum = 55,
  cmListItemSelected = 56,
  cmRecordHistory = 60,
  cmFileFocused = 102,
  cmFileDoubleClicked = 103,
};

// Help contexts.
enum : uint16_t { hcNoContext = 0, hcDragging = 1 };

// Key codes.
enum : uint16_t {
  kbNoKey = 0x0000,
  kbEsc = 0x011B,
  kbAltSpace = 0x0200,
  kbCtrlIns = 0x0400,
  kbShiftIns = 0x0500,
  kbCtrlDel = 0x0600,
  kbShiftDel = 0x0700,
  kbBack = 0x0E08,
  kbCtrlBack = 0x0E7F,
  kbShiftTab = 0x0F00,
  kbTab = 0x0F09,
  kbEnter = 0x1C0D,
  kbCtrlEnter = 0x1C0A,
  kbCtrlL = 0x260C,
  kbGrayMinus = 0x4A2D,
  kbGrayPlus = 0x4E2B,
  kbGrayStar = 0x372A,
  kbF1 = 0x3B00, kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00, kbF5 = 0x3F00,
  kbF6 = 0x4000, kbF7 = 0x4100, kbF8 = 0x4200, kbF9 = 0x4300, kbF10 = 0x4400,
  kbShiftF1 = 0x5400, kbShiftF2 = 0x5500, kbShiftF3 = 0x5600, kbShiftF4 = 0x5700,
  kbShiftF5 = 0x5800, kbShiftF6 = 0x5900, kbShiftF7 = 0x5A00, kbShiftF8 = 0x5B00,
  kbShiftF9 = 0x5C00, kbShiftF10 = 0x5D00,
  kbCtrlF1 = 0x5E00, kbCtrlF10 = 0x6700,
  kbAltF1 = 0x6800, kbAltF2 = 0x6900, kbAltF3 = 0x6A00, kbAltF4 = 0x6B00, kbAltF5 = 0x6C00,
  kbAltF6 = 0x6D00, kbAltF7 = 0x6E00, kbAltF8 = 0x6F00, kbAltF9 = 0x7000, kbAltF10 = 0x7100,
  kbF11 = 0x8500, kbF12 = 0x8600,
  kbHome = 0x4700, kbUp = 0x4800, kbPgUp = 0x4900, kbLeft = 0x4B00, kbRight = 0x4D00,
  kbEnd = 0x4F00, kbDown = 0x5000, kbPgDn = 0x5100, kbIns = 0x5200, kbDel = 0x5300,
  kbCtrlLeft = 0x7300, kbCtrlRight = 0x7400, kbCtrlEnd = 0x7500, kbCtrlPgDn = 0x7600,
  kbCtrlHome = 0x7700, kbCtrlPgUp = 0x8400,
  kbAltX = 0x2D00, kbAltF = 0x2100,
};

// The PC scan code of a Latin letter or digit key (0 for other characters).
uint8_t ScanCodeOf(char c);
// Alt with a letter or digit, and the letter an Alt code stands for (0 if none).
uint16_t GetAltCode(char c);
char GetAltChar(uint16_t keyCode);
// Ctrl with a letter: scan code and control character.
uint16_t GetCtrlCode(char c);

// View options.
enum : uint16_t {
  ofSelectable = 0x0001,
  ofTopSelect = 0x0002,
  ofFirstClick = 0x0004,
  ofFramed = 0x0008,
  ofPreProcess = 0x0010,
  ofPostProcess = 0x0020,
  ofCenterX = 0x0100,
  ofCenterY = 0x0200,
  ofCentered = 0x0300,
};

// How a view follows its owner's change of size: the left, top, right and
// bottom edges move with the owner's right or bottom edge.
enum : uint8_t {
  gfGrowLoX = 0x01,
  gfGrowLoY = 0x02,
  gfGrowHiX = 0x04,
  gfGrowHiY = 0x08,
};

// View states.
enum : uint16_t {
  sfVisible = 0x0001,
  sfCursorVis = 0x0002,
  sfCursorIns = 0x0004,
  sfActive = 0x0010,
  sfSelected = 0x0020,
  sfFocused = 0x0040,
  sfDragging = 0x0080,
  sfDisabled = 0x0100,
  sfModal = 0x0200,
};

// Window flags.
enum : uint8_t { wfMove = 0x01, wfGrow = 0x02, wfClose = 0x04, wfZoom = 0x08 };
inline constexpr int wnNoNumber = 0;

}  // namespace tui
