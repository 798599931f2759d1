// Turning the bytes a terminal (tmux, xterm) sends into PC key events:
// xterm function-key and modifier forms (ESC[17;3~ is Alt-F6), ESC and a
// character for Alt, the application keypad for Gray +, - and *, SGR mouse
// reports, and UTF-8 characters as code page 866 (others are dropped).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/types.h"

namespace tui {

// The code page 866 byte of a Unicode character; nullopt when it has none.
std::optional<uint8_t> Cp866FromUnicode(char32_t c);
// The UTF-8 glyph of a code page 866 byte as a PC screen shows it: control
// bytes as their symbols, never raw.
const std::string& Cp866Glyph(uint8_t b);

class TKeyDecoder {
 public:
  enum Result { kEvent, kNeedMore, kSkip };
  // Decodes one event from the front of input. kEvent: *used bytes made the
  // event. kNeedMore: the bytes may be the start of a longer form (a lone
  // Esc is then decided by the caller's timeout through Flush). kSkip: *used
  // bytes meant nothing and are dropped.
  Result Decode(std::string_view input, TEvent* event, size_t* used);
  // What an unfinished prefix means once no more bytes came (a lone Esc).
  Result Flush(std::string_view input, TEvent* event, size_t* used);

  // Mouse reports of one button press within this many milliseconds of the
  // last, at the same place, are a double click.
  void SetClock(uint64_t millis) { now_ = millis; }

 private:
  Result DecodeCsi(std::string_view input, TEvent* event, size_t* used);
  Result DecodeSs3(std::string_view input, TEvent* event, size_t* used);
  Result DecodeMouse(std::string_view input, size_t end, TEvent* event, size_t* used);
  Result DecodeUtf8(std::string_view input, TEvent* event, size_t* used, uint8_t shift);
  uint64_t now_ = 0;
  uint64_t lastClick_ = 0;
  TPoint lastWhere_{-1, -1};
  bool lastWasDouble_ = false;
  uint8_t buttons_ = 0;
};

// All bytes decoded at once, for tests: the events in order (a trailing lone
// Esc included).
std::vector<TEvent> DecodeAll(std::string_view bytes);

}  // namespace tui
