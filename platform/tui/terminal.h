// The terminal back end over ncursesw: cells shown as UTF-8 glyphs in PC
// colours, keys and mouse read raw from the terminal's own forms. Leaving
// the program, SIGTERM and SIGHUP always give the terminal back as it was.
// A change of the terminal's size (SIGWINCH) shows in Width and Height at
// the next GetEvent or Flush, and the flush after it draws every cell anew.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/tui/backend.h"

namespace tui {

class TTerminalBackend : public TBackend {
 public:
  // Takes over the terminal on standard input and output.
  TTerminalBackend();
  ~TTerminalBackend() override;
  int Width() const override;
  int Height() const override;
  void Flush(const TScreenBuffer& screen, TPoint cursor, bool cursorVisible) override;
  bool GetEvent(TEvent* event, bool wait) override;
  void Suspend() override;
  void Resume() override;
  void ShowUserScreen() override;
  void Invalidate() override;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// True when standard input and output are a terminal the back end can use.
bool TerminalAvailable();

// Runs an outside program in the foreground of the terminal (between
// Suspend and Resume) while this program ignores the terminal's interrupt
// and quit signals; the child gets them as usual.
platform::RunResult RunInForeground(const std::string& program, const std::vector<std::string>& args);

}  // namespace tui
