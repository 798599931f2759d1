// Process lists: the sysop's programs run on every decoded file whose name
// matches a block's FILE masks, in the order of the process file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One PROCESS ... END block.
struct TProcessItem {
  std::string Name;      // upper case
  std::string Program;   // the program found along PATH at start-up (host path)
  std::string Wildcard;  // a MatchMaskList mask list, upper case
  std::string Options;   // the OPT template as written, "%s" without OPT
  uint8_t Break = 0;     // 1: no further block runs for the file
};

using TProcessList = std::vector<TProcessItem>;

// Reads the process file; null unless DIZINFO is on and fileName given.
// Every syntax error and every program not found is fatal.
std::unique_ptr<TProcessList> ReadProcessFile(const std::string& fileName);

// The OPT template with "%S" (either case) as path and "%%" as "%"; '%'
// with any other character is dropped with it.
std::string ExpandProcessOptions(const std::string& options, const std::string& path);

// Runs the blocks of list (null: none) whose masks match fileName (the
// name as posted) on the decoded file at destPath, until a BREAK block has
// run.
void RunProcessList(const TProcessList* list, const std::string& destPath,
                    const std::string& fileName);
