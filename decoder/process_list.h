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

// Null until read, and stays null without PROCESSFILE or with DIZINFO off.
extern std::unique_ptr<TProcessList> ProcessList;

// Reads the process file (nothing unless DIZINFO is on); every syntax error
// and every program not found is fatal.
void ReadProcessFile(const std::string& fileName);

// The OPT template with "%S" (either case) as path and "%%" as "%"; '%'
// with any other character is dropped with it.
std::string ExpandProcessOptions(const std::string& options, const std::string& path);

// Runs the blocks whose masks match fileName (the name as posted) on the
// decoded file at destPath, until a BREAK block has run.
void RunProcessList(const std::string& destPath, const std::string& fileName);

// Disposes the list at the end of the run.
void DoneProcessList();
