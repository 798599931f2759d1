// Views and groups: the objects that own a rectangle of the screen, draw
// into it and handle events. A group owns its subviews (back to front in
// insertion order), routes keyboard and command events through its
// pre-process views, its focused view and its post-process views, mouse
// events to the view under the pointer, and broadcasts to all. A modal view
// runs its own event loop (ExecView) until EndModal gives the ending command.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tui/colors.h"
#include "platform/tui/screen.h"
#include "platform/tui/types.h"

namespace tui {

class TGroup;

class TView {
 public:
  explicit TView(const TRect& bounds);
  virtual ~TView();
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  virtual void Draw();
  virtual void HandleEvent(TEvent& event);
  virtual void SetState(uint16_t state, bool enable);
  virtual bool Valid(uint16_t command);
  virtual uint16_t GetHelpCtx();
  virtual uint16_t Execute();  // a modal run; plain views end at once
  virtual void EndModal(uint16_t command);
  // The view's part of a dialog's data record.
  virtual size_t DataSize() { return 0; }
  virtual void GetData(void* rec) { (void)rec; }
  virtual void SetData(const void* rec) { (void)rec; }
  virtual void SetBounds(const TRect& bounds);
  // New bounds given by the owner when its size changed; a group moves its
  // subviews by their growMode.
  virtual void ChangeBounds(const TRect& bounds) { SetBounds(bounds); }

  void DrawView();
  bool Exposed() const;
  void Select();
  void Focus() { Select(); }
  void Show() { if (!(state & sfVisible)) SetState(sfVisible, true); }
  void Hide() { if (state & sfVisible) SetState(sfVisible, false); }
  bool GetState(uint16_t mask) const { return (state & mask) == mask; }
  void ClearEvent(TEvent& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
  }
  TRect GetBounds() const { return TRect(origin, origin + size); }
  TRect GetExtent() const { return TRect(0, 0, size.x, size.y); }
  TPoint MakeGlobal(TPoint p) const;
  TPoint MakeLocal(TPoint p) const;
  bool MouseInView(TPoint global) const { return GetExtent().Contains(MakeLocal(global)); }
  void SetCursor(int x, int y) { cursor = {x, y}; }
  void ShowCursor() { SetState(sfCursorVis, true); }
  void HideCursor() { SetState(sfCursorVis, false); }
  TView* TopView();
  void PutEvent(const TEvent& event);
  // Whether a cell of the screen (global) shows this view.
  bool CellVisible(TPoint global) const;

  // Writing into the screen, clipped to the owners and under the views in front.
  void WriteLine(int x, int y, int w, int h, const TDrawBuffer& b);
  void WriteBuf(int x, int y, int w, int h, const TCell* cells);
  void WriteChar(int x, int y, uint8_t ch, uint8_t attr, int count);
  void WriteStr(int x, int y, const std::string& text, uint8_t attr);

  // The colours of the window this view sits in (grey when none).
  const TWindowColors& Colors() const;

  // Commands are enabled and disabled for the whole program; commands above
  // 255 are always enabled.
  static bool CommandEnabled(uint16_t command);
  static void EnableCommand(uint16_t command) { EnableCommands({command}); }
  static void DisableCommand(uint16_t command) { DisableCommands({command}); }
  static void EnableCommands(std::initializer_list<uint16_t> commands);
  static void DisableCommands(std::initializer_list<uint16_t> commands);
  using TCommandSet = std::bitset<256>;
  static TCommandSet GetCommands();
  static void SetCommands(const TCommandSet& set);
  static bool commandSetChanged;

  TGroup* owner = nullptr;
  TPoint origin, size, cursor;
  uint16_t options = 0;
  uint8_t growMode = 0;
  uint16_t state = sfVisible;
  uint16_t eventMask = evMouseDown | evKeyDown | evCommand;
  uint16_t helpCtx = hcNoContext;

 private:
  static TCommandSet curCommandSet;
};

// Sends an event straight to a view; the info pointer of the cleared event
// (the view that took it) is returned, nullptr when none took it.
void* Message(TView* receiver, uint16_t what, uint16_t command, void* infoPtr);

class TGroup : public TView {
 public:
  enum Phase { phFocused, phPreProcess, phPostProcess };
  explicit TGroup(const TRect& bounds);
  ~TGroup() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  void ChangeBounds(const TRect& bounds) override;
  bool Valid(uint16_t command) override;
  uint16_t GetHelpCtx() override;
  uint16_t Execute() override;
  void EndModal(uint16_t command) override;
  size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  virtual void EventError(TEvent& event);

  // Takes ownership; a centred view is placed in the middle first.
  void Insert(TView* p);
  // Gives ownership back to the caller.
  void Remove(TView* p);
  // Removes and destroys.
  void Destroy(TView* p);
  uint16_t ExecView(TView* p);
  enum SelectMode { normalSelect, enterSelect, leaveSelect };
  void SetCurrent(TView* p, SelectMode mode = normalSelect);
  // The topmost selectable view becomes current.
  void ResetCurrent();
  bool FocusNext(bool backwards);
  void SelectNext(bool backwards) { FocusNext(backwards); }
  void MakeFirst(TView* p);  // to the front of the others
  TView* Current() const { return current; }
  const std::vector<TView*>& Subviews() const { return subviews_; }
  TView* FirstThat(bool (*test)(TView*, void*), void* arg);

  TView* current = nullptr;
  Phase phase = phFocused;
  uint16_t endState = 0;

 private:
  void DoHandleEvent(TView* p, TEvent& event);
  void DrawFrameAround(TView* p);
  std::vector<TView*> subviews_;  // back to front
};

// A window's border: title, number, close and zoom icons.
class TFrame : public TView {
 public:
  explicit TFrame(const TRect& bounds);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
};

class TWindow : public TGroup {
 public:
  TWindow(const TRect& bounds, const std::string& title, int number);
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  virtual void Close();
  TRect InteriorBounds() const {
    TRect r = GetExtent();
    r.Grow(-1, -1);
    return r;
  }

  uint8_t flags = wfMove | wfGrow | wfClose | wfZoom;
  std::string title;
  int number;
  WindowKind kind = WindowKind::kBlue;
  TFrame* frame = nullptr;
};

// A modal window: it ends on cmOK, cmCancel, cmYes and cmNo, asking Valid of
// itself and its views first except for cmCancel; Esc is cmCancel, Enter
// presses the default button.
class TDialog : public TWindow {
 public:
  TDialog(const TRect& bounds, const std::string& title);
  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;
  uint16_t Execute() override;
};

class TBackground : public TView {
 public:
  TBackground(const TRect& bounds, uint8_t pattern);
  void Draw() override;
  uint8_t pattern;
};

class TDeskTop : public TGroup {
 public:
  explicit TDeskTop(const TRect& bounds);
  TBackground* background = nullptr;
};

// The top line: a menu bar without items.
class TMenuBar : public TView {
 public:
  explicit TMenuBar(const TRect& bounds);
  void Draw() override;
};

struct TStatusItem {
  std::string text;  // "~" marks the highlighted part; empty: not drawn, key acts
  uint16_t keyCode;
  uint16_t command;
};

struct TStatusDef {
  uint16_t min, max;  // help contexts
  std::vector<TStatusItem> items;
};

// The bottom line: the items of the first definition whose help-context
// range holds the focused view's context. Its keys become commands before
// the focused view sees them.
class TStatusLine : public TView {
 public:
  TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void Update();
  const std::vector<TStatusItem>* Items() const { return items_; }

 private:
  const TStatusItem* ItemAt(int x) const;
  std::vector<TStatusDef> defs_;
  const std::vector<TStatusItem>* items_ = nullptr;
  uint16_t shownCtx_ = 0xFFFF;
};

}  // namespace tui
