// Re-indexing from section file headers: a section file that no index
// names is read (repair/section_header.h) and entered into the index of
// its file again, under the name the section writer gives it.
#pragma once

#include <string>

#include "repair/section_header.h"

class TSectionWriter;

// The name a file carries, in its own directory, while it is registered.
inline constexpr char kReindexTempName[] = "$TMPUUE$.$$$";

// Reads the file's header and, when a section line names the header's
// file, registers it; true when an index names it now.
bool ReindexSectionFile(TSectionWriter& writer, const std::string& path);

// Registers the file at path as section.SectionNo of section.FileName
// (upper-cased), with the header's message fields: the file takes its
// proper name in UUE_PATH first (moving between file systems when it must),
// and only then does the index name it. False, with the file back under its
// own name and nothing registered, when any step fails or the name fails
// the header name checks. A stale temporary file is moved to the bad folder
// first, never erased. With intoIndex (an index file's name part) the
// section joins that index or none: it must belong there as the section
// writer judges.
bool RegisterParsedSection(TSectionWriter& writer, const std::string& path,
                           const TParsedSection& section, const std::string& intoIndex = "");
