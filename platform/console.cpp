#include "platform/console.h"

#include "platform/env.h"

namespace platform {

namespace {

// One console per process: every writer shares its colour state, and held
// output is captured for all of them alike.
bool colorOn = true;
int currentAttr = 0x07;
std::string* capture = nullptr;

void Out(const std::string& bytes) {
  if (capture)
    *capture += bytes;
  else
    GetEnv()->WriteStdout(bytes);
}

// PC colour numbers (blue is 1, red 4) in ANSI order (red is 1, blue 4).
const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Escape(int attr) {
  if ((attr & 0xFF) == 0x07) return "\x1b[0m";  // the terminal's own normal colours
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string e = "\x1b[0;";
  e += std::to_string((fg & 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
  if (bg != 0) e += ";" + std::to_string(40 + kAnsiOfPc[bg]);
  e += "m";
  return e;
}

}  // namespace

int AnsiOfPcColor(int pc) { return kAnsiOfPc[pc & 7]; }

void ConsoleEnableColor(bool on) { colorOn = on; }

bool ConsoleColorEnabled() { return colorOn && GetEnv()->StdoutIsTerminal(); }

int ConsoleGetAttr() { return currentAttr; }

void ConsoleSetAttr(int attr) {
  attr &= 0xFF;
  if (attr == currentAttr) return;
  currentAttr = attr;
  if (ConsoleColorEnabled()) Out(Escape(attr));
}

void ConsoleCapture(std::string* into) { capture = into; }

void ConsoleWrite(const std::string& cp866) { Out(Cp866ToUtf8(cp866)); }

void ConsoleWriteError(const std::string& cp866) { GetEnv()->WriteStderr(Cp866ToUtf8(cp866)); }

void ConsoleClearScreen() {
  if (ConsoleColorEnabled()) Out("\x1b[2J\x1b[H");
}

void ConsoleClearEol() {
  if (ConsoleColorEnabled()) Out("\x1b[K");
}

}  // namespace platform
