#include "platform/tui/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/tui/keys.h"

namespace tui {

namespace {

constexpr int kEscWaitMs = 100;
// Signals that end the program: each gives the terminal back first. The
// keyboard sends no SIGINT or SIGQUIT in raw mode, but another process may.
constexpr std::array<int, 8> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                              SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
const char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// What a signal handler writes to give the terminal back; filled before
// the handlers are installed, so the handler only calls write and tcsetattr.
char restoreBytes[256];
size_t restoreLen = 0;
struct termios savedModes;
volatile sig_atomic_t terminalTaken = 0;
// The handlers the terminal's own replaced, so a crash still ends the way
// the program's crash handler reports it.
struct sigaction replacedActions[kFatalSignals.size()];

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteStr(const char* s) {
  if (s && s != reinterpret_cast<const char*>(-1)) WriteAll(s, std::strlen(s));
}

const char* Cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s && s != reinterpret_cast<const char*>(-1)) ? s : "";
}

void RestoreFromSignal(int sig) {
  if (terminalTaken) {
    WriteAll(restoreBytes, restoreLen);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    terminalTaken = 0;
  }
  struct sigaction* replaced = nullptr;
  for (size_t i = 0; i < kFatalSignals.size(); ++i)
    if (kFatalSignals[i] == sig) replaced = &replacedActions[i];
  if (replaced) sigaction(sig, replaced, nullptr);
  else signal(sig, SIG_DFL);
  raise(sig);
}

// A change of the terminal's size: the handler notes it and wakes a waiting
// poll through the pipe; the back end takes the new size outside the handler.
volatile sig_atomic_t sizeChanged = 0;
int wakeRead = -1, wakeWrite = -1;

void NoteSizeChange(int) {
  const int saved = errno;
  sizeChanged = 1;
  if (wakeWrite >= 0) {
    const char c = 0;
    (void)!write(wakeWrite, &c, 1);
  }
  errno = saved;
}

void RestoreAtExit() {
  if (terminalTaken) {
    WriteAll(restoreBytes, restoreLen);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    terminalTaken = 0;
  }
}

uint64_t Millis() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

wchar_t WideGlyph(uint8_t b) {
  const std::string& g = Cp866Glyph(b);
  std::mbstate_t st{};
  wchar_t w = L'?';
  std::mbrtowc(&w, g.data(), g.size(), &st);
  return w;
}

}  // namespace

struct TTerminalBackend::State {
  SCREEN* screen = nullptr;
  int width = 80, height = 25;
  bool manyColors = false;
  bool pairsMade[256] = {};
  wchar_t glyphs[256];
  TScreenBuffer shown;  // what the terminal holds, for writing only changes
  bool fullRedraw = true;
  bool userScreen = false;
  std::string input;
  TKeyDecoder decoder;
  struct sigaction old[8];
  struct sigaction oldWinch;

  // Takes a noted change of size: curses is told the terminal's size, and
  // the next flush clears the terminal and sends every cell, so nothing of
  // the old screen stays. True when there was one.
  bool TakeSizeChange() {
    if (!sizeChanged) return false;
    sizeChanged = 0;
    char buf[64];
    while (read(wakeRead, buf, sizeof buf) > 0) {
    }
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
      resizeterm(ws.ws_row, ws.ws_col);
    height = LINES;
    width = COLS;
    clearok(curscr, TRUE);
    fullRedraw = true;
    return true;
  }

  void TerminalModesOn() {
    WriteStr(Cap("smkx"));  // the keypad in application mode: Gray + - * have forms of their own
    WriteAll(kMouseOn, sizeof(kMouseOn) - 1);
  }
  void TerminalModesOff() {
    WriteAll(kMouseOff, sizeof(kMouseOff) - 1);
    WriteStr(Cap("rmkx"));
  }

  short Pair(uint8_t attr) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    int index = (bg << 4) | fg;
    short pair = static_cast<short>(index + 1);
    if (!pairsMade[index]) {
      // curses numbers colours as ANSI does.
      short f = static_cast<short>(platform::AnsiOfPcColor(fg));
      if (manyColors && (fg & 8)) f = static_cast<short>(f + 8);
      init_pair(pair, f, static_cast<short>(platform::AnsiOfPcColor(bg)));
      pairsMade[index] = true;
    }
    return pair;
  }
};

bool TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

TTerminalBackend::TTerminalBackend() : s_(std::make_unique<State>()) {
  setlocale(LC_ALL, "");
  tcgetattr(STDIN_FILENO, &savedModes);
  s_->screen = newterm(nullptr, stdout, stdin);
  set_term(s_->screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded here, from the raw bytes
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    s_->manyColors = COLORS >= 16;
  }
  curs_set(0);
  s_->height = LINES;
  s_->width = COLS;
  for (int b = 0; b < 256; ++b) s_->glyphs[b] = WideGlyph(static_cast<uint8_t>(b));

  // What restores the terminal from a signal handler or at exit.
  std::string leave = std::string(kMouseOff) + Cap("rmkx") + Cap("sgr0") + Cap("cnorm") + Cap("rmcup");
  restoreLen = std::min(leave.size(), sizeof(restoreBytes));
  std::memcpy(restoreBytes, leave.data(), restoreLen);
  terminalTaken = 1;
  static bool atExitSet = false;
  if (!atExitSet) std::atexit(RestoreAtExit), atExitSet = true;
  struct sigaction sa {};
  sa.sa_handler = RestoreFromSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &sa, &s_->old[i]);
    replacedActions[i] = s_->old[i];
  }

  // Ours rather than curses' own handler: curses would take the new size
  // only inside its own refresh, behind the back of what Flush knows.
  if (wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) wakeRead = fds[0], wakeWrite = fds[1];
  }
  sizeChanged = 0;
  struct sigaction winch {};
  winch.sa_handler = NoteSizeChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &s_->oldWinch);

  refresh();
  s_->TerminalModesOn();
}

TTerminalBackend::~TTerminalBackend() {
  sigaction(SIGWINCH, &s_->oldWinch, nullptr);
  s_->TerminalModesOff();
  curs_set(1);
  endwin();
  delscreen(s_->screen);
  terminalTaken = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
  for (size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &s_->old[i], nullptr);
}

int TTerminalBackend::Width() const { return s_->width; }
int TTerminalBackend::Height() const { return s_->height; }

void TTerminalBackend::Flush(const TScreenBuffer& screen, TPoint cursor, bool cursorVisible) {
  s_->TakeSizeChange();
  if (s_->userScreen) {
    // Back from the user screen: the program's screen is drawn whole again.
    s_->userScreen = false;
    WriteStr(Cap("smcup"));
    clearok(curscr, TRUE);
    s_->fullRedraw = true;
  }
  bool full = s_->fullRedraw || s_->shown.Width() != screen.Width() || s_->shown.Height() != screen.Height();
  for (int y = 0; y < screen.Height() && y < s_->height; ++y) {
    for (int x = 0; x < screen.Width() && x < s_->width; ++x) {
      const TCell& c = screen.At(x, y);
      if (!full && s_->shown.At(x, y) == c) continue;
      wchar_t wc[2] = {s_->glyphs[c.ch], 0};
      attr_t a = (c.attr & 0x80) ? A_BLINK : A_NORMAL;
      if (!s_->manyColors && (c.attr & 0x08)) a |= A_BOLD;
      cchar_t cc;
      setcchar(&cc, wc, a, s_->Pair(c.attr), nullptr);
      mvadd_wch(y, x, &cc);
    }
  }
  s_->shown = screen;
  s_->fullRedraw = false;
  if (cursorVisible) {
    move(cursor.y, cursor.x);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

bool TTerminalBackend::GetEvent(TEvent* event, bool wait) {
  for (;;) {
    if (!s_->input.empty()) {
      size_t used = 0;
      s_->decoder.SetClock(Millis());
      TKeyDecoder::Result r = s_->decoder.Decode(s_->input, event, &used);
      if (r == TKeyDecoder::kNeedMore) {
        // A lone Esc, or the start of a longer form: wait briefly for the rest.
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        int n = poll(&p, 1, kEscWaitMs);
        if (n > 0) {
          char buf[256];
          ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
          if (got > 0) {
            s_->input.append(buf, static_cast<size_t>(got));
            continue;
          }
        } else if (n < 0 && errno == EINTR) {
          continue;
        }
        r = s_->decoder.Flush(s_->input, event, &used);
      }
      s_->input.erase(0, used);
      if (r == TKeyDecoder::kEvent) return true;
      continue;
    }
    // A new size ends the wait: the program lays itself out again first.
    if (s_->TakeSizeChange()) return false;
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    int n = poll(p, wakeRead >= 0 ? 2 : 1, wait ? -1 : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      sizeChanged = 1;  // only the pipe woke us
      continue;
    }
    char buf[256];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      // The terminal is gone: nothing more will come.
      if (wait) throw ScriptExhausted();
      return false;
    }
    s_->input.append(buf, static_cast<size_t>(got));
  }
}

void TTerminalBackend::Suspend() {
  s_->TerminalModesOff();
  curs_set(1);
  endwin();  // the normal screen and the terminal's own modes come back
  terminalTaken = 0;
}

void TTerminalBackend::Resume() {
  terminalTaken = 1;
  reset_prog_mode();
  refresh();
  // The terminal may have changed its size while the other program ran.
  sizeChanged = 1;
  s_->TakeSizeChange();
  s_->TerminalModesOn();
}

void TTerminalBackend::Invalidate() {
  clearok(curscr, TRUE);
  s_->fullRedraw = true;
}

void TTerminalBackend::ShowUserScreen() {
  WriteStr(Cap("rmcup"));
  s_->userScreen = true;
}

namespace {
void Ignore(int) {}
}  // namespace

platform::RunResult RunInForeground(const std::string& program, const std::vector<std::string>& args) {
  // A handler, not SIG_IGN: handlers fall back to the default in the child
  // at exec, so Ctrl-C still stops the child.
  struct sigaction sa {}, oldInt, oldQuit;
  sa.sa_handler = Ignore;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &oldInt);
  sigaction(SIGQUIT, &sa, &oldQuit);
  platform::RunResult r = platform::RunProgram(program, args);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return r;
}

}  // namespace tui
