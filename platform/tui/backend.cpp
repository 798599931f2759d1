/*
 * Feeds scripted events to the program under test and searches the rows it has flushed.
 */
#include "platform/tui/backend.h"

namespace tui {

bool TMemoryBackend::GetEvent(TEvent* event, bool wait) {
  if (script.empty()) {
    // An empty script throws only for a waiting call; a poll just gets false.
    if (wait) throw ScriptExhausted();
    return false;
  }
  *event = script.front();
  script.pop_front();
  return true;
}

void TMemoryBackend::Type(const std::string& text) {
  for (char c : text) {
    // The cast to unsigned keeps letters above 7Fh from filling the scan code byte with ones.
    uint8_t b = static_cast<uint8_t>(c);
    Key(static_cast<uint16_t>((ScanCodeOf(c) << 8) | b));
  }
}

void TMemoryBackend::Click(int x, int y, bool doubleClick) {
  Push(TEvent::Mouse(evMouseDown, {x, y}, mbLeftButton, doubleClick));
  Push(TEvent::Mouse(evMouseUp, {x, y}, 0));
}

bool TMemoryBackend::Shows(const std::string& text) const {
  for (int y = 0; y < shown.Height(); ++y)
    if (shown.RowText(y).find(text) != std::string::npos) return true;
  return false;
}

bool TMemoryBackend::Showed(const std::string& text) const {
  for (const std::string& row : history)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace tui
