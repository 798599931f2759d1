// Snubber: adds a sender's name to the twit list in the program directory,
// so that the scanner drops that sender's messages.
#pragma once

#include <string>
#include <vector>

// The argument in code page 866 when it is valid UTF-8 whose every
// character code page 866 has (names in mail are code page 866); otherwise
// the bytes as they came.
std::string ArgumentToCp866(const std::string& arg);
// The arguments joined with single blanks.
std::string JoinParams(const std::vector<std::string>& args);
// True when a line of the list, trimmed and upper-cased, equals the
// upper-cased name; empty and ';' lines are skipped, a missing list holds
// no name.
bool IsInTwitList(const std::string& path, const std::string& name);
// Appends the name as a line of its own; a failure ends the program with 255.
void AddTwitName(const std::string& path, const std::string& name);

// The program; the result is the exit code.
int SnubberMain(const std::vector<std::string>& args);
