// The text console: PC colours 0-15 as ANSI escapes (by a table; PC numbers
// are not ANSI numbers), code page 866 written as UTF-8, control bytes other
// than CR, LF and TAB shown as their code page glyphs.
#pragma once

#include <string>

#include "platform/cp866.h"  // Cp866ToUtf8, the console's conversion

namespace platform {

// Colour off: no escape codes at all (-NoColor, or stdout not a terminal).
void ConsoleEnableColor(bool on);
bool ConsoleColorEnabled();
// The text attribute (foreground in the low four bits).
int ConsoleGetAttr();
void ConsoleSetAttr(int attr);
// Writes code page 866 text.
void ConsoleWrite(const std::string& cp866);
// While into is set, what the routines here would send to standard output
// (text and escapes alike) is appended to it instead; the attribute is kept
// as if it had been sent. nullptr sends again.
void ConsoleCapture(std::string* into);
// Writes code page 866 text to standard error, never with escape codes.
void ConsoleWriteError(const std::string& cp866);
// Clears the screen, or the rest of the line, in the current attribute (on a
// terminal only; nothing else has a screen).
void ConsoleClearScreen();
void ConsoleClearEol();

// The ANSI colour number (0-7) of a PC colour number (0-7): PC blue is 1,
// ANSI blue 4.
int AnsiOfPcColor(int pc);

}  // namespace platform
