// The list of files placed in their destinations during a run, written at
// the end to the file LASTDECODEDLIST names for other programs to read.
#pragma once

#include <string>
#include <vector>

// The final path of every file moved to its destination, in run order.
extern std::vector<std::string> LastDecodedList;

// Writes LastDecodedList to LASTDECODEDLIST, one host path per line ending
// in CR LF, through a temporary file that replaces the old list; false
// (the old list left whole) when the write failed.
bool WriteLastDecodedList();
