// The program object: the root group that owns the screen, the back end,
// the menu bar, desktop and status line, and runs the event loop.
#pragma once

#include <deque>
#include <memory>

#include "platform/tui/backend.h"
#include "platform/tui/views.h"

namespace tui {

class TProgram : public TGroup {
 public:
  // The back end is not owned; it lives longer than the program.
  explicit TProgram(TBackend* backend);
  ~TProgram() override;
  // Builds the status line, menu bar and desktop through the Init* hooks;
  // called once after construction (so the hooks of a derived class run).
  void InitViews();
  virtual TStatusLine* InitStatusLine(const TRect& bounds);
  virtual TMenuBar* InitMenuBar(const TRect& bounds);
  virtual TDeskTop* InitDeskTop(const TRect& bounds);

  void HandleEvent(TEvent& event) override;
  // Called when no event is waiting, before the blocking wait.
  virtual void Idle();
  uint16_t Run() { return Execute(); }

  // The next event: one put by PutEvent first, else input (flushing the
  // screen before it waits). The screen follows the terminal's size on the
  // way, and Ctrl-L repaints it rather than reaching the views.
  void GetEvent(TEvent& event);
  void PutEvent(const TEvent& event) { pending_.push_back(event); }
  // Redraws everything.
  void Redraw();
  // The program's size for a terminal of this size: at most 80 columns, and
  // rows enough for the top line, the status line and one of desktop.
  static TPoint LayoutSize(int width, int height);
  // Lays the program out again when the back end's size changed (the
  // desktop and the lines grow with it, windows on the desktop keep their
  // place) and redraws it; true when it did.
  bool FollowScreenSize();
  // Draws every cell again, in the terminal too (Ctrl-L).
  void Repaint();
  // Shows the screen now.
  void Flush();
  // Runs a dialog on the desktop with a data record (set before, read back
  // unless it ended with cmCancel) and destroys it.
  uint16_t ExecuteDialog(TDialog* dialog, void* data);
  // Leaves the screen to an outside program and comes back, redrawn.
  void Suspend();
  void Resume();

  TScreenBuffer screen;
  TBackend* backend;
  TView* topView = nullptr;  // the innermost modal view

 private:
  // GetEvent without its Ctrl-L, status line and click handling.
  void NextEvent(TEvent& event);
  std::deque<TEvent> pending_;
};

using TApplication = TProgram;

// The program and its parts; null when none runs.
extern TProgram* Application;
extern TDeskTop* DeskTop;
extern TStatusLine* StatusLine;
extern TMenuBar* MenuBar;

}  // namespace tui
