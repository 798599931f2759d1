// Where the screen is shown and events come from: the terminal, or an
// in-memory screen with a script of events for tests.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tui/screen.h"
#include "platform/tui/types.h"

namespace tui {

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Shows the screen buffer and the cursor (hidden when visible is false).
  virtual void Flush(const TScreenBuffer& screen, TPoint cursor, bool cursorVisible) = 0;
  // An event when one is ready; with wait, blocks until there is one.
  virtual bool GetEvent(TEvent* event, bool wait) = 0;
  // Leaves full-screen mode for an outside program, and comes back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Shows the terminal's normal screen (what outside programs left there)
  // until the next flush.
  virtual void ShowUserScreen() = 0;
  // The next flush sends every cell again, as if the terminal held nothing.
  virtual void Invalidate() = 0;
};

// Thrown by the memory back end when a test's script ran out while the
// program still waits for input, so a test fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the event script ran out") {}
};

class TMemoryBackend : public TBackend {
 public:
  TMemoryBackend(int width = 80, int height = 25) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Flush(const TScreenBuffer& screen, TPoint cursor, bool cursorVisible) override {
    shown = screen;
    this->cursor = cursor;
    this->cursorVisible = cursorVisible;
    userScreen = false;
    ++flushes;
    for (int y = 0; y < screen.Height(); ++y) history.push_back(screen.RowText(y));
  }
  bool GetEvent(TEvent* event, bool wait) override;
  void Suspend() override { ++suspends; suspended = true; }
  void Resume() override { suspended = false; }
  void ShowUserScreen() override { userScreen = true; }
  void Invalidate() override { ++invalidations; }
  // The terminal took another size.
  void Resize(int width, int height) { width_ = width, height_ = height; }

  // The script.
  void Push(const TEvent& e) { script.push_back(e); }
  void Key(uint16_t code, uint8_t shift = 0) { Push(TEvent::Key(code, shift)); }
  void Keys(const std::vector<uint16_t>& codes) {
    for (uint16_t c : codes) Key(c);
  }
  void Type(const std::string& text);  // characters as key events
  void Click(int x, int y, bool doubleClick = false);

  std::deque<TEvent> script;
  TScreenBuffer shown;  // what the last flush showed
  TPoint cursor;
  bool cursorVisible = false;
  int flushes = 0, suspends = 0, invalidations = 0;
  bool suspended = false;
  bool userScreen = false;

  // The shown row as text (bytes), and the whole screen.
  std::string Row(int y) const { return shown.RowText(y); }
  // True when some row holds the text now, or did at some flush.
  bool Shows(const std::string& text) const;
  bool Showed(const std::string& text) const;
  std::vector<std::string> history;  // every row of every flush

 private:
  int width_, height_;
};

}  // namespace tui
