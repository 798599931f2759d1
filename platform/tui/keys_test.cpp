/*
 * Feeds terminal byte strings to the decoder and compares the events with PC key codes, then
 * checks the code page tables. Keys and mixed input go through DecodeAll, which starts a new
 * decoder each time and flushes what is left over. Mouse input goes through one TKeyDecoder with a
 * clock set by hand, because double clicks depend on earlier presses.
 */
#include "platform/tui/keys.h"

#include <gtest/gtest.h>

namespace tui {
namespace {

// One row per key: the input, the exact code and the exact shift state. bytes is read up to its
// terminating zero, so a row cannot hold a zero byte.
struct Form {
  const char* name;
  const char* bytes;  // as tmux sends them
  uint16_t code;
  uint8_t shift;
};

// Every key the viewer binds, and the keys its dialogs and lists use.
const Form kForms[] = {
    {"Esc", "\x1b", kbEsc, 0},
    {"Enter", "\r", kbEnter, 0},
    {"Tab", "\t", kbTab, 0},
    {"BTab", "\x1b[Z", kbShiftTab, kbLeftShift},
    {"BSpace", "\x7f", kbBack, 0},
    {"F1", "\x1bOP", kbF1, 0},
    {"F2", "\x1bOQ", kbF2, 0},
    {"F3", "\x1bOR", kbF3, 0},
    {"F4", "\x1bOS", kbF4, 0},
    {"F6", "\x1b[17~", kbF6, 0},
    {"F7", "\x1b[18~", kbF7, 0},
    {"F8", "\x1b[19~", kbF8, 0},
    {"F9", "\x1b[20~", kbF9, 0},
    {"F10", "\x1b[21~", kbF10, 0},
    {"S-F2", "\x1b[1;2Q", kbShiftF2, kbLeftShift},
    {"S-F3", "\x1b[1;2R", kbShiftF3, kbLeftShift},
    {"S-F4", "\x1b[1;2S", kbShiftF4, kbLeftShift},
    {"S-F9", "\x1b[20;2~", kbShiftF9, kbLeftShift},
    {"M-F4", "\x1b[1;3S", kbAltF4, kbAltShift},
    {"M-F5", "\x1b[15;3~", kbAltF5, kbAltShift},
    {"M-F6", "\x1b[17;3~", kbAltF6, kbAltShift},
    {"M-F7", "\x1b[18;3~", kbAltF7, kbAltShift},
    {"M-F9", "\x1b[20;3~", kbAltF9, kbAltShift},
    {"M-f", "\x1b" "f", kbAltF, kbAltShift},
    {"M-x", "\x1bx", kbAltX, kbAltShift},
    {"M-X", "\x1bX", kbAltX, kbAltShift},
    {"M-Space", "\x1b ", kbAltSpace, kbAltShift},
    {"IC", "\x1b[2~", kbIns, 0},
    {"C-IC", "\x1b[2;5~", kbCtrlIns, kbCtrlShift},
    {"DC", "\x1b[3~", kbDel, 0},
    {"KP+", "\x1bOk", kbGrayPlus, 0},
    {"KP-", "\x1bOm", kbGrayMinus, 0},
    {"KP*", "\x1bOj", kbGrayStar, 0},
    {"C-Left", "\x1b[1;5D", kbCtrlLeft, kbCtrlShift},
    {"C-Right", "\x1b[1;5C", kbCtrlRight, kbCtrlShift},
    {"Up", "\x1bOA", kbUp, 0},
    {"Down", "\x1b[B", kbDown, 0},
    {"Left", "\x1bOD", kbLeft, 0},
    {"Right", "\x1b[C", kbRight, 0},
    {"Home", "\x1b[1~", kbHome, 0},
    {"Home (xterm)", "\x1b[H", kbHome, 0},
    {"End", "\x1b[4~", kbEnd, 0},
    {"End (xterm)", "\x1bOF", kbEnd, 0},
    {"PPage", "\x1b[5~", kbPgUp, 0},
    {"NPage", "\x1b[6~", kbPgDn, 0},
    {"C-y", "\x19", 0x1519, kbCtrlShift},
    {"a", "a", 0x1E61, 0},
    {"Space", " ", 0x3920, 0},
    {"+ (main keys)", "+", 0x0D2B, 0},
    {"Cyrillic a", "\xd0\xb0", 0x00A0, 0},
    {"Cyrillic YA", "\xd0\xaf", 0x009F, 0},
    {"box glyph", "\xe2\x95\x94", 0x00C9, 0},
};

TEST(KeysTest, EachTmuxFormGivesItsPcCode) {
  for (const Form& f : kForms) {
    std::vector<TEvent> events = DecodeAll(f.bytes);
    // Exactly one event shows that the whole form was consumed and no tail of it came through as
    // characters. ASSERT stops before events[0] would be read from an empty vector.
    ASSERT_EQ(events.size(), 1u) << f.name;
    EXPECT_EQ(events[0].what, evKeyDown) << f.name;
    EXPECT_EQ(events[0].keyDown.keyCode, f.code) << f.name << " gave " << std::hex << events[0].keyDown.keyCode;
    EXPECT_EQ(events[0].keyDown.shiftState, f.shift) << f.name;
  }
}

TEST(KeysTest, FormsInARowAndOddInput) {
  std::vector<TEvent> e = DecodeAll("\x1b[17;3~x\x1bOk\r");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].keyDown.keyCode, kbAltF6);
  // 'x' has scan code 0x2D and character 0x78; the form before it must not swallow it.
  EXPECT_EQ(e[1].keyDown.keyCode, 0x2D78);
  EXPECT_EQ(e[2].keyDown.keyCode, kbGrayPlus);
  EXPECT_EQ(e[3].keyDown.keyCode, kbEnter);
  // Characters without a code page 866 form, broken UTF-8 and unknown
  // sequences are dropped; what follows still arrives.
  e = DecodeAll("\xe2\x82\xac" "\xc3" "b" "\x1b[99~" "\x1b[1;2;3;4;5;6;7;8;9X" "c");
  // Of the broken pair only 0xC3 is dropped and 'b' survives. The literals are split because \xc3b
  // would be read as one hex escape.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].keyDown.charCode(), 'b');
  EXPECT_EQ(e[1].keyDown.charCode(), 'c');
  // A lone Esc at the end is the Esc key.
  e = DecodeAll("q\x1b");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].keyDown.keyCode, kbEsc);
}

TEST(KeysTest, MouseReportsAndDoubleClicks) {
  TKeyDecoder d;
  auto decode = [&](const std::string& bytes, uint64_t now) {
    TEvent e;
    size_t used = 0;
    d.SetClock(now);
    EXPECT_EQ(d.Decode(bytes, &e, &used), TKeyDecoder::kEvent) << bytes;
    // Each report must be consumed whole, or its tail would be taken for the next input.
    EXPECT_EQ(used, bytes.size());
    return e;
  };
  TEvent e = decode("\x1b[<0;11;6M", 1000);
  EXPECT_EQ(e.what, evMouseDown);
  EXPECT_EQ(e.mouse.where, (TPoint{10, 5}));
  EXPECT_FALSE(e.mouse.doubleClick);
  EXPECT_EQ(decode("\x1b[<0;11;6m", 1050).what, evMouseUp);
  // This press comes 200 ms after the first; the release between them leaves the click record
  // alone.
  EXPECT_TRUE(decode("\x1b[<0;11;6M", 1200).mouse.doubleClick);
  EXPECT_FALSE(decode("\x1b[<0;11;6M", 1300).mouse.doubleClick) << "a third press starts over";
  EXPECT_FALSE(decode("\x1b[<0;11;6M", 3000).mouse.doubleClick) << "too late";
  // The left button is still held from the earlier presses, yet a press reports only its own
  // button.
  EXPECT_EQ(decode("\x1b[<2;1;1M", 5000).mouse.buttons, mbRightButton);
}

TEST(KeysTest, GlyphsForEveryByteAreNeverRawControls) {
  EXPECT_EQ(Cp866Glyph(0xC9), "\u2554");
  EXPECT_EQ(Cp866Glyph(0x01), "\u263A");
  EXPECT_EQ(Cp866Glyph(0x1B), "\u2190");
  EXPECT_EQ(Cp866Glyph(0x0D), "\u266A");
  EXPECT_EQ(Cp866Glyph(0xFE), "\u25A0");
  for (int b = 0; b < 256; ++b) {
    const std::string& g = Cp866Glyph(static_cast<uint8_t>(b));
    ASSERT_FALSE(g.empty());
    // The cast matters: where char is signed, a UTF-8 lead byte would compare as negative.
    EXPECT_GE(static_cast<uint8_t>(g[0]), 0x20) << b;
  }
  EXPECT_EQ(Cp866FromUnicode(U'\u2554'), 0xC9);
  // U+263A is the glyph of byte 0x01, but the reverse table starts at 0x80.
  EXPECT_FALSE(Cp866FromUnicode(U'\u263A').has_value()) << "input never becomes a control byte";
}

}  // namespace
}  // namespace tui
