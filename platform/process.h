// Running other programs, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

// Splits a command line into words (blanks separate; double quotes group).
// Callers expand macros inside the words afterwards, so a substituted value
// stays one argument.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Finds a program along PATH ignoring case, falling back to the name
// without .EXE, .COM or .BAT; a name with a directory is resolved as a path.
// Neither the current directory nor an empty or relative PATH entry is
// searched. Empty when not found.
std::string FindProgram(const std::string& name);
// The same, but a name without a directory is looked for in firstDir (a
// program's own directory) before PATH; empty firstDir: PATH only.
std::string FindProgram(const std::string& name, const std::string& firstDir);
// A regular file of that name (no directory in it) in the directories of
// PATH, by the same walk; empty when none has it.
std::string FindFileAlongPath(const std::string& name);

// Runs program (found by FindProgram) with args. A program that can't be
// found or started gives dosError kDosFileNotFound. The command interpreter
// (COMSPEC, COMMAND.COM, CMD, or no name at all when COMSPEC is unset) given
// "/C ..." is not run: the tail is, as by RunCommandInterpreter.
// Called before RunProgram starts a program: the child shares the console,
// so what this program holds back must come out first.
void SetBeforeChildRuns(void (*hook)());
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     bool discardStdout = false);

// The command interpreter form "/C prog >nul args": runs prog directly,
// standard output to /dev/null when ">nul" is given.
RunResult RunCommandInterpreter(const std::string& commandTail);
// The same for a tail already split into words (so a value holding blanks
// stays one argument); a leading "/C" is optional.
RunResult RunCommandInterpreter(const std::vector<std::string>& words);

}  // namespace platform
