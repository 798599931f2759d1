// Latchet: stands in for the archiver in the tosser's set-up, runs it, and
// starts the scanner when at most one mail bundle is left in the inbound.
#pragma once

#include <string>
#include <vector>

// What LATCHET.CFG sets. Values keep the case they were written in.
struct LatchetConfig {
  std::string inbound;              // with a separator; empty: the current directory
  std::string scanner = "SCAN.EXE";  // a bare name lives in Latchet's own directory
  std::string params;               // the scanner's command line
};

// Deeper INCLUDE chains end the program: a file that includes itself must
// not run forever.
constexpr int kMaxIncludeDepth = 16;

// Reads one configuration file into config; a file that can't be opened is
// skipped without a word. depth counts the INCLUDEs that led here.
void ReadLatchetConfig(const std::string& fileName, LatchetConfig* config, int depth = 0);

// The regular files in inbound matching the mail bundle masks *.su? ... *.sa?.
int CountBundles(const std::string& inbound);

// The program: args are the archiver and its arguments; the result is the
// exit code.
int LatchetMain(const std::vector<std::string>& args);

// Writes "Error: " + message and ends the program with 255.
[[noreturn]] void HaltWithError(const std::string& message);
