// Tamsick: writes the mailer's file-request list veldrim.frq, one line for
// each directory the decoder puts files into.
#pragma once

#include <string>

#include "common/sorted_list.h"

// The four keywords Tamsick reads, and the directories gathered so far.
struct TamsickConfig {
  std::string resultPath;      // RESULT_PATH, with a separator
  std::string autoCreateRoot;  // AUTOCREATERESULT, with a separator
  TSortedStrings dirs;         // in their host form
};

// Deeper INCLUDE chains end the program: a file that includes itself must
// not run forever.
constexpr int kMaxIncludeDepth = 16;

// Reads one configuration file (INCLUDE names are relative to the current
// directory); a missing one is reported and skipped.
void ReadConfigDirs(const std::string& fileName, TamsickConfig* config, int depth = 0);
// Adds every plain subdirectory of dir (not hidden, not read-only).
void AddAutocreatedDirs(const std::string& dir, TamsickConfig* config);
// The directory as the mailer must find it: its real host path when it
// exists, its trailing separator kept; a missing one as written.
std::string HostDirForm(const std::string& dir);
// Replaces path by the list; false when it could not be written whole.
bool WriteFreqList(const TSortedStrings& dirs, const std::string& path);

// The program; the result is the exit code.
int TamsickMain();
