// What the section writer knows of the base directory during a run.
#pragma once

#include <string>
#include <vector>

// The index files (real names) of a target file name in UUE_PATH, in
// directory order: FOO.J00 ... for FOO.ZIP, nothing else.
std::vector<std::string> IndexFilesOf(const std::string& fileName);
// Records an index file that was just written.
void NoteIndexFile(const std::string& name);
