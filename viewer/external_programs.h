// Running other programs from the viewer (the screen given back to the
// terminal meanwhile), finding the programs the settings name, and the user
// screen.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"
#include "viewer/screen_services.h"

// Runs program with args between the screen's Suspend and Resume, the
// current directory kept. A non-zero exit code is shown on the normal
// screen ("* External program returns ErrorLevel = N") until a key. A
// program that can't be started, or a child ended by a signal, answers a
// DOS error (dosError not 0) and shows no ErrorLevel line.
platform::RunResult ExecWithSwap(TTextScreenCopy& screen, const std::string& program,
                                 const std::vector<std::string>& args);

// A program as a setting of the viewer names it ("less -R", as $PAGER may
// give it): split into words as templates are (blanks separate, quotes
// group, never a shell), the first word is the program, looked for in
// Glimmer's program directory, then along PATH, never in the current
// directory; the further words are its first arguments.
struct TProgramCommand {
  std::string name;               // the program word as written
  std::string path;               // where it was found; empty when nowhere
  std::vector<std::string> args;  // the setting's further words
};
TProgramCommand FindConfiguredProgram(const std::string& setting);

// The text of an error box about a program that could not run: the
// message (centred), and the program's name on a second line.
std::string ProgramErrorText(const std::string& message, const std::string& program);

// The terminal's normal screen, with the last program's output, until a key.
void ShowUserScreen(TTextScreenCopy& screen);
