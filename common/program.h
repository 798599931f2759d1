// Program life: the fatal-error routine, the run-time error exit handler,
// the start-up memory check, the body every main runs in, and the steps of
// the start-up sequence and of the option words that scan, decode and
// Fettle share (each program keeps its own order of steps and its texts).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/console.h"
#include "common/fatal.h"
#include "common/log.h"  // ProgramBanner, which StartProgramLog sets

// A run-time error in the Turbo Pascal sense: caught by RunMain, reported by
// the exit handler, the program ends with its number as exit code.
struct RuntimeError {
  int number;
  uint32_t address = 0;
};
enum : int {
  kRteDiskRead = 100, kRteDiskWrite = 101, kRteDivByZero = 200,
  kRteHeapOverflow = 203, kRteGeneralProtection = 216,
  // For C++ failures without a number of their own: an index out of range,
  // an arithmetic overflow, any other exception.
  kRteRangeCheck = 201, kRteArithmeticOverflow = 215, kRteUnhandledException = 217,
};

void CheckMemory();

// The body of every main: sets the program path, installs the test hooks,
// the exit handler and the fatal-signal handlers, runs body and returns the
// exit code (0, 255 after Fatal, the run-time error number after one).
int RunMain(int argc, char** argv, const std::function<void()>& body);
// RunMain for the companion utilities: plain console lines, no error log
// file; the exit code is body's result unless Fatal or a run-time error
// ended it.
int RunUtilityMain(int argc, char** argv, const std::function<int()>& body);
// Formats, logs to uu_error.log (when Debug) and prints the run-time error line.
// There is no segment:offset on Linux: RunMain reports every error at 0.
void ErrorExitProc(int errorNumber, uint32_t address);
// The text of the run-time error line; a program with its own error texts
// installs its formatter here (nullptr restores
// "VELDRIM ERROR: Runtime error %d at %08x").
// The prologue, when given, runs on the console just before that line, for
// a run-time error and for a fatal signal alike (a signal's report is made
// in advance, so the prologue may only write to the console).
using RuntimeErrorTextFn = std::string (*)(int errorNumber, uint32_t address);
using RuntimeErrorPrologueFn = void (*)();
void SetRuntimeErrorText(RuntimeErrorTextFn text, RuntimeErrorPrologueFn prologue = nullptr);

// --- Start-up sequence ----------------------------------------------------
// The keyword lists made empty, the normal colour, then the program
// directory's VELDRIM.CFG read (every error in it is fatal).
void ReadProgramConfig();
// Colour on a terminal only, and not under NOCOLOR.
void ApplyColorChoice();
// The colour choice, then line in the banner colour.
void ShowProgramBanner(const std::string& line);
// Opens the run's log titled banner. With a mode title: LOGFILE in the
// program directory unless it names one, "Logging to:" on the console and
// the mode as the first line. With none: LOGFILE as given, no mode line.
void StartProgramLog(const std::string& banner, const std::string& modeTitle);

// --- Option words ---------------------------------------------------------
struct TOptionWord {
  const char* word;           // upper case, without the '-'
  std::function<void()> set;  // may be empty: a word taken and ignored
};
// The usual set: field takes value.
template <typename T, typename V>
std::function<void()> SetTo(T& field, V value) {
  return [&field, value] { field = static_cast<T>(value); };
}
// True when upperArg ("-WORD...") starts with one of the words; the first
// that matches runs its set. A longer word that begins with a word selects
// it too.
bool ApplyOptionWord(const std::string& upperArg, std::span<const TOptionWord> words);
