// Scrolling views: the scroll bar, the list viewer and list box, the
// scroller and the memo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tui/views.h"

namespace tui {

// Vertical when one column wide. Every change of its value is broadcast to
// its owner as cmScrollBarChanged.
class TScrollBar : public TView {
 public:
  explicit TScrollBar(const TRect& bounds, bool handleKeyboard = false);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetParams(int value, int min, int max, int pgStep, int arStep);
  void SetValue(int v) { SetParams(v, minVal, maxVal, pgStep, arStep); }
  void SetRange(int min, int max) { SetParams(value, min, max, pgStep, arStep); }
  void SetStep(int pg, int ar) { SetParams(value, minVal, maxVal, pg, ar); }
  bool Vertical() const { return size.x == 1; }
  int value = 0, minVal = 0, maxVal = 0, pgStep = 1, arStep = 1;

 private:
  int IndicatorPos() const;
};

// Items in columns, each text one column in; the focused item follows the
// keys and the mouse, a double click selects it.
class TListViewer : public TView {
 public:
  TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar, TScrollBar* vScrollBar);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  virtual std::string GetText(int item, int maxLen);
  virtual bool IsSelected(int item) { return item == focused; }
  virtual void SelectItem(int item);
  virtual void FocusItem(int item);
  void FocusItemNum(int item);
  void SetRange(int range);

  TScrollBar* hScrollBar;
  TScrollBar* vScrollBar;
  int numCols;
  int topItem = 0, focused = 0, range = 0;
  // Commands put when an item is double-clicked or Enter is pressed on it (0: none).
  uint16_t doubleClickCommand = 0, enterCommand = 0;
};

// A list viewer over a list of texts. Its data is a TListBoxRec.
struct TListBoxRec {
  const std::vector<std::string>* items;
  uint16_t selection;
};

class TListBox : public TListViewer {
 public:
  TListBox(const TRect& bounds, int numCols, TScrollBar* vScrollBar);
  std::string GetText(int item, int maxLen) override;
  void NewList(std::vector<std::string> items);
  size_t DataSize() override { return sizeof(TListBoxRec); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  std::vector<std::string> items;
};

// A view onto a larger area moved by its scroll bars.
class TScroller : public TView {
 public:
  TScroller(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void ScrollTo(int x, int y);
  void SetLimit(int x, int y);
  virtual void ScrollDraw();
  TScrollBar* hScrollBar;
  TScrollBar* vScrollBar;
  TPoint delta, limit;
};

// A small text editor over a fixed buffer; lines end in CR LF. Its data is
// a 16-bit length and bufSize bytes of text.
class TMemo : public TView {
 public:
  TMemo(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar, int bufSize);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  size_t DataSize() override { return 2 + static_cast<size_t>(bufSize); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  std::string text;
  int bufSize;
  size_t curPos = 0;
  int topLine = 0;
  TScrollBar* vScrollBar;

 private:
  std::vector<std::pair<size_t, size_t>> Lines() const;  // start and length of each line
  int LineOf(size_t pos) const;
  void Insert(const std::string& s);
  void TrackCursor();
};

}  // namespace tui
