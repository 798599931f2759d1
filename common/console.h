// Console output with colours and the erase-if-present helper.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// PC text colours used by the programs.
enum : int {
  kColorStatistics = 2,   // the statistics blocks at the end of a run
  kColorNormal = 3,
  kColorAlternative = 4,  // the note that the alternative decoder runs
  kColorChild = 7,        // while a child program runs
  kColorDefault = 7,      // the console's own grey, set back after a block
  kColorBanner = 10,      // banners and success
  kColorInfo = 11,
  kColorError = 12,
  kColorWarning = 13,
  kColorNotice = 14,
};

void SetColor(int color);
void WriteColored(const std::string& text, int color);
void WriteMsg(const std::string& text);
// A fatal error's text: to standard error, also under Quiet, for it is an
// unattended run's only trace. Unless Quiet the console turns to the error
// colour around it, so a terminal that shows both streams shows it red.
void WriteError(const std::string& text);
void RestoreNormalAttr();  // back to the attribute in force at start
// Makes the current attribute the normal one (RunMain does this at start).
void RememberNormalAttr();

// The attribute in force when the program started.
int& NormalAttr();

// Output held back. While a hold is open, console text (with its colours)
// and log lines wait in the order they were written; a place among them
// keeps room for text known only later, such as the outcome of work that
// goes on meanwhile. What precedes the first place not yet filled comes out
// as soon as it can; the hold closes once nothing waits.
//
// Marks a place at the end of what is held, opening a hold when none is.
int MarkHeldPlace();
// What write puts on the console and in the log goes at the place; then
// what can come out, does.
void FillHeldPlace(int place, const std::function<void()>& write);
// Everything held comes out, the places filled first by the settler (the
// owner of the places finishes its work), those it leaves empty dropped.
// Called before anything that must follow all held output: an error text,
// a child program on the console, the log's end, a fatal signal.
void ReleaseHeld();
void SetHeldSettler(void (*settle)());
bool OutputHeld();
// A log line to be written once what precedes it is out: kept when a hold
// is open (true), else false and the caller writes it now.
bool HoldLogWrite(std::function<void()> write);

// When the name is found (as written, never as a wildcard), erases the
// file; true unless erasing failed.
bool EraseIfExists(const std::string& fileName);
