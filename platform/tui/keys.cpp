/*
 * Decode looks at the first one or two bytes and passes the input to the CSI, SS3 or UTF-8
 * decoder, or to ByteKey and Alt for single characters; CSI forms that open with '<' go on to
 * DecodeMouse. The results are 16-bit key codes, with the scan code in the high byte and the
 * character in the low byte. A caller drops *used bytes after kEvent or kSkip; on kNeedMore it
 * adds input or calls Flush. Held buttons and the last press live in the decoder, so one decoder
 * must serve a whole stream, with SetClock called before mouse input.
 */
#include "platform/tui/keys.h"

#include <array>
#include <map>
#include <vector>

#include "platform/console.h"

namespace tui {

namespace {

// Scan codes of the letter keys A..Z and of the digit keys 0..9.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// The parameter is one more than a bit mask of 1 Shift, 2 Alt and 4 Ctrl, so 3 gives Alt and 6
// gives Shift with Ctrl. An omitted parameter arrives as -1 and means no modifier.
uint8_t ModifierShift(int param) {
  if (param < 2) return 0;
  int m = param - 1;
  uint8_t s = 0;
  if (m & 1) s |= kbLeftShift;
  if (m & 2) s |= kbAltShift;
  if (m & 4) s |= kbCtrlShift;
  return s;
}

// Function keys 1..12 with a modifier state.
uint16_t FunctionKey(int n, uint8_t shift) {
  if (n >= 11) {
    uint8_t base = n == 11 ? 0x85 : 0x86;
    if (shift & kbAltShift) base += 6;
    else if (shift & kbCtrlShift) base += 4;
    else if (shift & kbShift) base += 2;
    return static_cast<uint16_t>(base << 8);
  }
  uint8_t base = 0x3B;
  // Alt is tested before Ctrl and Ctrl before Shift, so a combination gets one code. Alt-F6 is
  // 0x68 + 6 - 1 = 0x6D, giving 0x6D00.
  if (shift & kbAltShift) base = 0x68;
  else if (shift & kbCtrlShift) base = 0x5E;
  else if (shift & kbShift) base = 0x54;
  return static_cast<uint16_t>((base + n - 1) << 8);
}

// The order is the row order of kCodes in NavKey, which is indexed by the enum value; change both
// together.
enum class Nav { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };

uint16_t NavKey(Nav k, uint8_t shift) {
  struct Codes { uint16_t plain, ctrl, alt, shifted; };
  static const Codes kCodes[] = {
      {kbUp, 0x8D00, 0x9800, kbUp},         {kbDown, 0x9100, 0xA000, kbDown},
      {kbLeft, kbCtrlLeft, 0x9B00, kbLeft}, {kbRight, kbCtrlRight, 0x9D00, kbRight},
      {kbHome, kbCtrlHome, 0x9700, kbHome}, {kbEnd, kbCtrlEnd, 0x9F00, kbEnd},
      {kbPgUp, kbCtrlPgUp, 0x9900, kbPgUp}, {kbPgDn, kbCtrlPgDn, 0xA100, kbPgDn},
      {kbIns, kbCtrlIns, 0xA200, kbShiftIns}, {kbDel, kbCtrlDel, 0xA300, kbShiftDel},
  };
  const Codes& c = kCodes[static_cast<int>(k)];
  if (shift & kbAltShift) return c.alt;
  if (shift & kbCtrlShift) return c.ctrl;
  // Shift has a code of its own only for Ins and Del; for the other keys it shows in the event's
  // shift state alone.
  if (shift & kbShift) return c.shifted;
  return c.plain;
}

TEvent KeyEvent(uint16_t code, uint8_t shift) { return TEvent::Key(code, shift); }

// A single byte below 80h as a key (Ctrl letters, Enter, Tab, Backspace,
// printable characters); false for bytes that mean nothing.
bool ByteKey(uint8_t b, uint8_t shift, TEvent* event) {
  uint16_t code = 0;
  // The named keys come first because 0x0D, 0x0A, 0x09 and 0x08 also fall in the Ctrl-letter range
  // further down. Bytes 0x00 and 0x1C to 0x1F match nothing and leave *event untouched.
  if (b == 0x0D) code = kbEnter;
  else if (b == 0x0A) code = kbCtrlEnter, shift |= kbCtrlShift;
  else if (b == 0x09) code = kbTab;
  else if (b == 0x7F || b == 0x08) code = kbBack;
  else if (b == 0x1B) code = kbEsc;
  else if (b >= 0x01 && b <= 0x1A) code = GetCtrlCode(static_cast<char>('A' + b - 1)), shift |= kbCtrlShift;
  else if (b >= 0x20 && b < 0x7F) code = static_cast<uint16_t>((ScanCodeOf(static_cast<char>(b)) << 8) | b);
  else return false;
  *event = KeyEvent(code, shift);
  return true;
}

bool Alt(uint8_t b, TEvent* event) {
  uint16_t code = 0;
  if (b == ' ') code = kbAltSpace;
  else if (b == 0x7F || b == 0x08) code = 0x0E00;
  else code = GetAltCode(static_cast<char>(b));
  // Characters without an Alt code, such as Enter or '-', keep their ordinary code and carry Alt
  // in the shift state.
  if (code == 0) return ByteKey(b, kbAltShift, event);
  *event = KeyEvent(code, kbAltShift);
  return true;
}

// Glyph by byte for the whole code page, but byte by character for the upper half only. The
// symbols of control bytes stay out of reverse, so typing one cannot produce a control byte.
struct GlyphTables {
  std::array<std::string, 256> glyph;
  std::map<char32_t, uint8_t> reverse;
  GlyphTables() {
    for (int b = 0; b < 256; ++b) glyph[b] = platform::Cp866ToUtf8(std::string(1, static_cast<char>(b)));
    glyph[0x09] = "\u25CB";
    glyph[0x0A] = "\u25D9";
    glyph[0x0D] = "\u266A";
    for (int b = 0x80; b < 256; ++b) {
      const std::string& g = glyph[b];
      char32_t c = 0;
      // Puts the UTF-8 bytes back into a code point: E2 95 94 gives 0x2000 | 0x540 | 0x14 =
      // 0x2554.
      if (g.size() == 2) c = ((g[0] & 0x1F) << 6) | (g[1] & 0x3F);
      else if (g.size() == 3) c = ((g[0] & 0x0F) << 12) | ((g[1] & 0x3F) << 6) | (g[2] & 0x3F);
      reverse.emplace(c, static_cast<uint8_t>(b));
    }
  }
};

const GlyphTables& Tables() {
  static const GlyphTables tables;
  return tables;
}

}  // namespace

// Characters on one key share a code: '=' and '+', '*' and '8', '$' and '4'. An unlisted character
// gives 0, and ByteKey then builds a code from the character alone.
uint8_t ScanCodeOf(char c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '0' && c <= '9') return kDigitScan[c - '0'];
  switch (c) {
    case ' ': return 0x39;
    case '-': return 0x0C;
    case '=': return 0x0D;
    case '+': return 0x0D;
    case '*': return 0x09;
    case '$': return 0x05;
    case '.': return 0x34;
    case ',': return 0x33;
    case '/': return 0x35;
    default: return 0;
  }
}

uint16_t GetAltCode(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(kLetterScan[c - 'a'] << 8);
  if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(kLetterScan[c - 'A'] << 8);
  // Alt digits have a run of their own instead of kDigitScan: '1' is 0x7800, '9' is 0x8000 and '0'
  // follows with 0x8100.
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  return 0;
}

// Reverse of GetAltCode, answering in upper case: 0x2100 gives 'F'. A code with a character in its
// low byte gives 0.
char GetAltChar(uint16_t keyCode) {
  if (keyCode & 0xFF) return 0;
  uint8_t scan = keyCode >> 8;
  for (int i = 0; i < 26; ++i)
    if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
  if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + scan - 0x78);
  if (scan == 0x81) return '0';
  return 0;
}

uint16_t GetCtrlCode(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c < 'A' || c > 'Z') return 0;
  return static_cast<uint16_t>((kLetterScan[c - 'A'] << 8) | (c - 'A' + 1));
}

std::optional<uint8_t> Cp866FromUnicode(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  auto it = Tables().reverse.find(c);
  if (it == Tables().reverse.end()) return std::nullopt;
  return it->second;
}

const std::string& Cp866Glyph(uint8_t b) { return Tables().glyph[b]; }

TKeyDecoder::Result TKeyDecoder::Decode(std::string_view in, TEvent* event, size_t* used) {
  if (in.empty()) return kNeedMore;
  uint8_t b = static_cast<uint8_t>(in[0]);
  if (b >= 0x80) return DecodeUtf8(in, event, used, 0);
  if (b != 0x1B) {
    *used = 1;
    return ByteKey(b, 0, event) ? kEvent : kSkip;
  }
  if (in.size() == 1) return kNeedMore;
  uint8_t n = static_cast<uint8_t>(in[1]);
  if (n == '[') return DecodeCsi(in, event, used);
  if (n == 'O') return DecodeSs3(in, event, used);
  // Of two Esc bytes the first is the key; the second stays in the input, as it may begin another
  // form.
  if (n == 0x1B) {
    *used = 1;
    *event = KeyEvent(kbEsc, 0);
    return kEvent;
  }
  if (n >= 0x80) {
    Result r = DecodeUtf8(in.substr(1), event, used, kbAltShift);
    // DecodeUtf8 counted from the byte after Esc, so the Esc is added here. On kNeedMore it left
    // *used unset.
    if (r != kNeedMore) ++*used;
    return r;
  }
  *used = 2;
  return Alt(n, event) ? kEvent : kSkip;
}

TKeyDecoder::Result TKeyDecoder::Flush(std::string_view in, TEvent* event, size_t* used) {
  if (in.empty()) return kNeedMore;
  uint8_t b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B) {
    // Esc O with nothing after it is Alt-O. Another cut-off form gives up only its Esc, and the
    // bytes behind it are decoded next as ordinary characters.
    if (in.size() >= 2 && in[1] == 'O' && in.size() == 2) {
      *used = 2;
      *event = KeyEvent(GetAltCode('O'), kbAltShift);
      return kEvent;
    }
    *used = 1;
    *event = KeyEvent(kbEsc, 0);
    return kEvent;
  }
  *used = 1;  // a cut-off UTF-8 sequence
  return kSkip;
}

TKeyDecoder::Result TKeyDecoder::DecodeCsi(std::string_view in, TEvent* event, size_t* used) {
  size_t i = 2;
  while (i < in.size() && static_cast<uint8_t>(in[i]) >= 0x20 && static_cast<uint8_t>(in[i]) <= 0x3F) ++i;
  if (i >= in.size()) return kNeedMore;
  uint8_t final = static_cast<uint8_t>(in[i]);
  if (final < 0x40 || final > 0x7E) {
    *used = i;  // a broken form: dropped up to the odd byte
    // The odd byte stays in the input because it may be an Esc that starts the next form.
    return kSkip;
  }
  *used = i + 1;
  std::string_view params = in.substr(2, i - 2);
  if (!params.empty() && params[0] == '<') return DecodeMouse(in, i, event, used);
  std::vector<int> p;
  int cur = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') cur = (cur < 0 ? 0 : cur * 10) + (c - '0');
    else if (c == ';') p.push_back(cur), cur = -1;
    else return kSkip;
    // Stops the number long before int could overflow; *used already covers the form, so all of it
    // is dropped.
    if (cur > 10000) return kSkip;
  }
  // The last parameter has no ';' after it. Pushing it unconditionally also keeps p from being
  // empty, which p[0] relies on.
  p.push_back(cur);
  uint8_t shift = p.size() >= 2 ? ModifierShift(p[1]) : 0;
  uint16_t code = 0;
  switch (final) {
    case 'A': code = NavKey(Nav::kUp, shift); break;
    case 'B': code = NavKey(Nav::kDown, shift); break;
    case 'C': code = NavKey(Nav::kRight, shift); break;
    case 'D': code = NavKey(Nav::kLeft, shift); break;
    case 'H': code = NavKey(Nav::kHome, shift); break;
    case 'F': code = NavKey(Nav::kEnd, shift); break;
    case 'Z': code = kbShiftTab, shift |= kbLeftShift; break;
    case 'P': case 'Q': case 'R': case 'S': code = FunctionKey(final - 'P' + 1, shift); break;
    case '~':
      switch (p[0]) {
        case 1: case 7: code = NavKey(Nav::kHome, shift); break;
        case 2: code = NavKey(Nav::kIns, shift); break;
        case 3: code = NavKey(Nav::kDel, shift); break;
        case 4: case 8: code = NavKey(Nav::kEnd, shift); break;
        case 5: code = NavKey(Nav::kPgUp, shift); break;
        case 6: code = NavKey(Nav::kPgDn, shift); break;
        // The numbers skip 16 and 22, hence a different offset in each run: 15 is F5, 17 is F6, 21
        // is F10 and 23 is F11.
        case 11: case 12: case 13: case 14: case 15: code = FunctionKey(p[0] - 10, shift); break;
        case 17: case 18: case 19: case 20: case 21: code = FunctionKey(p[0] - 11, shift); break;
        case 23: case 24: code = FunctionKey(p[0] - 12, shift); break;
        default: return kSkip;
      }
      break;
    default: return kSkip;
  }
  *event = KeyEvent(code, shift);
  return kEvent;
}

TKeyDecoder::Result TKeyDecoder::DecodeSs3(std::string_view in, TEvent* event, size_t* used) {
  size_t i = 2;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
  if (i >= in.size()) return kNeedMore;
  *used = i + 1;
  uint8_t shift = i > 2 ? ModifierShift(in[2] - '0') : 0;
  char f = in[i];
  uint16_t code = 0;
  switch (f) {
    case 'A': code = NavKey(Nav::kUp, shift); break;
    case 'B': code = NavKey(Nav::kDown, shift); break;
    case 'C': code = NavKey(Nav::kRight, shift); break;
    case 'D': code = NavKey(Nav::kLeft, shift); break;
    case 'H': code = NavKey(Nav::kHome, shift); break;
    case 'F': code = NavKey(Nav::kEnd, shift); break;
    case 'P': case 'Q': case 'R': case 'S': code = FunctionKey(f - 'P' + 1, shift); break;
    // The keypad in application mode.
    case 'k': code = kbGrayPlus; break;
    case 'm': code = kbGrayMinus; break;
    case 'j': code = kbGrayStar; break;
    case 'o': code = 0xE02F; break;
    case 'M': code = kbEnter; break;
    case 'n': code = 0x532E; break;
    default:
      // Keypad digits run from 'p' for 0 to 'y' for 9 and pair the pad's scan code with the digit:
      // 'q' gives 0x4F31.
      if (f >= 'p' && f <= 'y') {
        static const uint8_t kPadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        code = static_cast<uint16_t>((kPadScan[f - 'p'] << 8) | ('0' + f - 'p'));
        break;
      }
      return kSkip;
  }
  *event = KeyEvent(code, shift);
  return kEvent;
}

TKeyDecoder::Result TKeyDecoder::DecodeMouse(std::string_view in, size_t end, TEvent* event,
                                             size_t* used) {
  int v[3] = {0, 0, 0}, k = 0;
  for (size_t i = 3; i < end; ++i) {
    char c = in[i];
    if (c == ';') {
      if (++k > 2) return kSkip;
    } else if (c >= '0' && c <= '9') {
      v[k] = v[k] * 10 + (c - '0');
      if (v[k] > 100000) return kSkip;
    } else {
      return kSkip;
    }
  }
  *used = end + 1;
  bool release = in[end] == 'm';
  int b = v[0];
  if (b & 64) return kSkip;  // wheel
  TPoint where{v[1] - 1, v[2] - 1};
  // The low two bits name the button; the middle one, 1, has no mask here and leaves button at 0.
  uint8_t button = (b & 3) == 2 ? mbRightButton : (b & 3) == 0 ? mbLeftButton : 0;
  TEvent e;
  e.mouse.where = where;
  if (release || (b & 3) == 3) {
    buttons_ &= static_cast<uint8_t>(~button);
    if ((b & 3) == 3) buttons_ = 0;
    e.what = evMouseUp;
  } else if (b & 32) {
    e.what = evMouseMove;
  } else {
    buttons_ |= button;
    e.what = evMouseDown;
    // A second press soon after the first, at the same place, is a double
    // click; a third starts over.
    e.mouse.doubleClick = !lastWasDouble_ && where == lastWhere_ && now_ - lastClick_ <= 400;
    lastWasDouble_ = e.mouse.doubleClick;
    lastClick_ = now_;
    lastWhere_ = where;
  }
  // A press reports just the button that went down; release and movement report those still held.
  e.mouse.buttons = e.what == evMouseDown ? button : buttons_;
  *event = e;
  return kEvent;
}

TKeyDecoder::Result TKeyDecoder::DecodeUtf8(std::string_view in, TEvent* event, size_t* used,
                                            uint8_t shift) {
  uint8_t b = static_cast<uint8_t>(in[0]);
  size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0 || b >= 0xF8) {
    *used = 1;
    return kSkip;
  }
  // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t c = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= in.size()) return kNeedMore;
    uint8_t n = static_cast<uint8_t>(in[i]);
    if ((n & 0xC0) != 0x80) {
      *used = i;
      return kSkip;
    }
    c = (c << 6) | (n & 0x3F);
  }
  *used = len;
  auto byte = Cp866FromUnicode(c);
  // Refuses plain characters spelled in a longer form, such as C1 81 for 'A', along with those the
  // code page lacks.
  if (!byte || *byte < 0x80) return kSkip;
  *event = KeyEvent(*byte, shift);
  return kEvent;
}

std::vector<TEvent> DecodeAll(std::string_view bytes) {
  TKeyDecoder d;
  std::vector<TEvent> out;
  while (!bytes.empty()) {
    TEvent e;
    size_t used = 0;
    TKeyDecoder::Result r = d.Decode(bytes, &e, &used);
    // No further input can come, so an unfinished form is settled at once. *used is then 1 or
    // more, which lets the loop end.
    if (r == TKeyDecoder::kNeedMore) r = d.Flush(bytes, &e, &used);
    if (r == TKeyDecoder::kEvent) out.push_back(e);
    bytes.remove_prefix(used);
  }
  return out;
}

}  // namespace tui
