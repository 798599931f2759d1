// The dialog controls: static and parameter texts, labels, buttons, input
// lines with history lists, check boxes and radio buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tui/views.h"

namespace tui {

// Text broken at CR (CR LF is one break) and at blanks to the width; a line
// that begins with 03h is centred.
class TStaticText : public TView {
 public:
  TStaticText(const TRect& bounds, const std::string& text);
  void Draw() override;
  virtual std::string GetText() { return text; }
  std::string text;

 protected:
  // The rows of the text as shown.
  std::vector<std::string> Rows();
  void DrawIn(uint8_t attr);
};

// A static text formatted from 32-bit data fields ("%d" and friends).
class TParamText : public TStaticText {
 public:
  TParamText(const TRect& bounds, const std::string& format, int paramCount);
  std::string GetText() override;
  size_t DataSize() override { return 4 * params.size(); }
  void SetData(const void* rec) override;
  void GetData(void* rec) override;
  std::vector<int32_t> params;
};

// A blank, then the text; names and focuses the control it is linked to.
class TLabel : public TStaticText {
 public:
  TLabel(const TRect& bounds, const std::string& text, TView* link);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TView* link;
  bool light = false;
};

enum : uint8_t { bfNormal = 0x00, bfDefault = 0x01, bfLeftJust = 0x02, bfBroadcast = 0x04, bfGrabFocus = 0x08 };

class TButton : public TView {
 public:
  TButton(const TRect& bounds, const std::string& title, uint16_t command, uint8_t flags);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  virtual void Press();
  std::string title;
  uint16_t command;
  uint8_t flags;
  bool amDefault;
};

// A line of text of at most maxLen characters; its data is a length byte
// and maxLen bytes.
class TInputLine : public TView {
 public:
  TInputLine(const TRect& bounds, int maxLen);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  size_t DataSize() override { return static_cast<size_t>(maxLen) + 1; }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  void SelectAll(bool enable);
  std::string data;
  int maxLen;
  int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0;

 protected:
  void DeleteSelect();
  void AdjustFirst();
};

// History lists, shared by number for the whole run: newest first, no
// duplicates.
void HistoryAdd(uint8_t id, const std::string& text);
int HistoryCount(uint8_t id);
std::string HistoryStr(uint8_t id, int index);
void ClearHistory();

// The button beside an input line that opens its history list.
class THistory : public TView {
 public:
  THistory(const TRect& bounds, TInputLine* link, uint8_t historyId);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TInputLine* link;
  uint8_t historyId;

 private:
  void Open();
};

// A group of items in columns (as many rows as the view is high); items whose
// bit in enableMask is off are shown dimmed and can't be chosen.
class TCluster : public TView {
 public:
  TCluster(const TRect& bounds, std::vector<std::string> items);
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  size_t DataSize() override { return 2; }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  virtual bool Mark(int item) = 0;
  virtual void Press(int item) = 0;
  virtual void MovedTo(int item) { (void)item; }
  bool ButtonState(int item) const { return item < 32 && (enableMask >> item) & 1; }
  void SetButtonState(uint32_t mask, bool enable);
  // Where an item is drawn: its column and row.
  TPoint ItemPos(int item) const;
  int ItemAt(TPoint local) const;

  std::vector<std::string> strings;
  uint32_t value = 0;
  int sel = 0;
  uint32_t enableMask = 0xFFFFFFFF;

 protected:
  void DrawBox(const char* icon, char marker);
  int ColumnWidth(int column) const;
  bool Movable(int item) const { return item >= 0 && item < static_cast<int>(strings.size()) && ButtonState(item); }
};

class TCheckBoxes : public TCluster {
 public:
  using TCluster::TCluster;
  void Draw() override { DrawBox(" [ ] ", 'X'); }
  bool Mark(int item) override { return (value >> item) & 1; }
  void Press(int item) override { value ^= 1u << item; }
};

class TRadioButtons : public TCluster {
 public:
  using TCluster::TCluster;
  void Draw() override { DrawBox(" ( ) ", '\x07'); }
  bool Mark(int item) override { return value == static_cast<uint32_t>(item); }
  void Press(int item) override { value = static_cast<uint32_t>(item); }
  void MovedTo(int item) override { value = static_cast<uint32_t>(item); }
  void SetData(const void* rec) override {
    TCluster::SetData(rec);
    sel = static_cast<int>(value);
  }
};

// The hot letter of a "~" text (upper case), 0 when it has none.
char HotKey(const std::string& text);

}  // namespace tui
