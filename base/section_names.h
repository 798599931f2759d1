// The names of the files of the base: what the section writer knows of the
// base directory during a run, and the group, index and section names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The index files (real names) of a target file name in UUE_PATH, in
// directory order: FOO.J00 ... for FOO.ZIP, nothing else.
std::vector<std::string> IndexFilesOf(const std::string& fileName);
// Records an index file that was just written.
void NoteIndexFile(const std::string& name);

// The run's counters: the bad-name counter (shared by the FOO.Unn and
// BAD_n.UUE names) and the group counter.
extern uint32_t BadNameCounter;
extern uint32_t GroupCounter;
// Clears the run's counters and caches (a new run; tests).
void ResetSectionWriter();

// Base file names. Each returns an empty string (-1 for the group) after
// reporting it when its counter has run out.
int32_t NextGroupNumber();
std::string NewIndexName(const std::string& name);              // name part, such as FOO.j00
std::string SectionFileName(int32_t group, uint16_t sectionNo);  // full path in UUE_PATH
std::string BadSectionName(const std::string& name);            // full path in BAD_PATH

// The checksum of a sender name kept in the section records.
int32_t FromChecksum(const std::string& name);
