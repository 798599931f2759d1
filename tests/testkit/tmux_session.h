// A private tmux server with one 80x25 session (tmux-256color, UTF-8) for
// tests that drive a full-screen program: keys by send-keys, the screen by
// capture-pane, always waiting for a text rather than for a time.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"

namespace testkit {

class TmuxSession {
 public:
  TmuxSession() : socket_("veldrim-tmux-" + std::to_string(getpid())) {
    WriteFile(dir_ / "tmux.conf",
              "set -g default-terminal tmux-256color\nset -g status off\nset -g escape-time 0\n");
    Run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "env LANG=C.UTF-8 PS1='$ ' sh"});
  }
  ~TmuxSession() { Run({"kill-server"}); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  ProcResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_, "-f", dir_ / "tmux.conf"});
    return RunProcess("tmux", args, {"LANG=C.UTF-8"});
  }
  void Keys(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"send-keys", "-t", "t"});
    Run(keys);
  }
  void Text(const std::string& text) { Run({"send-keys", "-t", "t", "-l", text}); }
  std::string Screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "t"};
    if (colours) args.push_back("-e");
    return Run(args).out;
  }
  // Waits (polling, up to a generous limit) until the screen holds text, or
  // with gone until it no longer does; false, with the screen reported, when
  // that never happened.
  bool WaitFor(const std::string& text, bool gone = false) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      bool has = Screen().find(text) != std::string::npos;
      if (has != gone) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "waited in vain for " << (gone ? "the end of " : "") << "\"" << text
                  << "\"; the screen:\n" << Screen();
    return false;
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string socket_;
};

}  // namespace testkit
