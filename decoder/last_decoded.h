// The list of files placed in their destinations during a run, written at
// the end to the file LASTDECODEDLIST names for other programs to read.
#pragma once

#include <string>
#include <vector>

// Writes paths (TDecoderRun::LastDecoded) to LASTDECODEDLIST, one host path per line ending
// in CR LF, through a temporary file that replaces the old list; false
// (the old list left whole) when the write failed.
bool WriteLastDecodedList(const std::vector<std::string>& paths);
