// Small views the viewer's windows share: the progress window of long
// operations, the message that takes over the bottom screen row for a
// while, the wait box, the range-checked number line, the coloured static
// text and the help dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tui/controls.h"
#include "platform/tui/views.h"

// Progress view lines.
enum : uint8_t {
  kProgressBar = 0x01,
  kProgressTotal = 0x02,
  kProgressProcessed = 0x04,
  kProgressPercent = 0x08,
  kProgressElapsed = 0x10,
  kProgressFreeMemory = 0x20,
};

class TProgressView : public tui::TView {
 public:
  TProgressView(const tui::TRect& bounds, int32_t total, uint8_t mask);
  void Draw() override;
  // The rows as drawn (each padded to the width).
  std::vector<std::string> Rows();
  uint8_t Mask;
  int32_t Processed = 0;
  int32_t Total;
  int32_t StartTime;  // seconds since midnight
};

// A frameless-icon window centred over the desktop, shown until the caller
// disposes of it.
class TProgressWindow : public tui::TWindow {
 public:
  TProgressWindow(const std::string& title, int32_t total, uint8_t mask);
  void SetProgress(int32_t value);
  TProgressView* view;
};

// The last screen row shows a message (text from the second cell, "~"
// switching to black) until Done puts the row back; messages nest and must
// be removed in the reverse order of their making.
class TStatusMessage {
 public:
  explicit TStatusMessage(const std::string& text);
  ~TStatusMessage();
  TStatusMessage(const TStatusMessage&) = delete;
  TStatusMessage& operator=(const TStatusMessage&) = delete;
  void SetText(const std::string& text);

 private:
  void Build(const std::string& text);
  void Exchange();
  std::vector<tui::TCell> buffer_;
};

// A box with one line of text, inserted into the desktop, not modal.
class TWaitBox : public tui::TWindow {
 public:
  TWaitBox(const std::string& title, const std::string& text);
};

// Flags of the number line.
enum : uint16_t { kNumHexAllowed = 0x01, kNumEmptyIsZero = 0x02, kNumShowHex = 0x04 };

// An input line for one 32-bit number within Min..Max; decimal, or with "$"
// hexadecimal when allowed.
class TNumInputLine : public tui::TInputLine {
 public:
  TNumInputLine(const tui::TRect& bounds, int maxLen, int32_t min, int32_t max, uint16_t flags);
  size_t DataSize() override { return 4; }
  void GetData(void* rec) override;
  void HandleEvent(tui::TEvent& event) override;
  void SetData(const void* rec) override;
  bool Valid(uint16_t command) override;
  virtual bool RangeOk();
  virtual void RangeError();
  uint16_t Flags;
  int32_t Min, Max;
};

// The number forms the line uses.
std::string NumHexText(int32_t v);  // "$FF", "-$10"
bool ParseNumber(const std::string& text, int32_t* value);

// A static text drawn wholly in its own colour (the standard text colour on
// monochrome screens).
class TColorText : public tui::TStaticText {
 public:
  TColorText(const tui::TRect& bounds, const std::string& text, uint8_t color);
  void Draw() override;
  virtual uint8_t ColorOf();
  uint8_t Color;
};

class THelpDialog : public tui::TDialog {
 public:
  THelpDialog();
};

// Takes a progress window or wait box off the screen and frees it.
void CloseWindow(tui::TView* window);
