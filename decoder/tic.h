// TIC files: the tickets that announce a decoded file to file-echo
// software, written from the sysop's TIC or hatch template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decoder_run.h"

// The TIC area of the first TICAREANAME pair whose echo mask matches the
// tag, with every "%AREA%" in it replaced by the tag; empty when none does.
std::string FindTicArea(const std::string& echoTag);

// dir + the first "%08x.TIC" name not present in dir, counting tic.Counter
// up after every name tried; empty when the counter is spent.
std::string NextTicFileName(TTicRun& tic, const std::string& dir);

// Writes the TIC (Hatch: from HATCHTEMPLATE, else TICTEMPLATE) for the
// decoded file fileDir + fileName (fileDir ends in a separator) into the
// TICMODE directory, or into fileDir when that is not set; with FAKE and a
// TICMODE directory the file is copied there first. True when a TIC was
// made (the caller counts it). A missing template is fatal.
bool MakeTic(TTicRun& tic, const std::string& ticArea, const std::string& fileName, const std::string& fileDir,
             const std::vector<std::string>& descLines, const std::vector<std::string>& dizLines,
             bool hatch);

// Removes the TIC temporaries a killed run left in dir: VLDTnnn.$$$ that
// nobody holds and that hold text (or nothing), each logged (FULL). Each
// directory is swept once a run (tic.SweptDirs); MakeTic sweeps its own.
void RemoveStaleTicTemps(TTicRun& tic, const std::string& dir);

// Start-up check: when this run can make TICs (TICMODE not NO, or a result
// rule with $T), the template MakeTic would read must open; fatal
// "TIC or HATCH template not found!" otherwise.
void CheckTicTemplate();
