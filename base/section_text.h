// How message text goes into a section file: cut into lines, filtered, each
// written with CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "common/text_stream.h"

// The line filter: false for a line the section file leaves out (SEEN-BY
// unless kept, any line with 1Ah, AREA lines, kludges unless kept).
bool KeepSectionLine(const std::string& line, bool keepKludges, bool keepSeenBy);

// Writes text[0..size) through CutLine and the filter, then one empty line.
// At least one line is always taken.
void WriteSectionText(TTextStream& out, const char* text, size_t size, bool keepKludges,
                      bool keepSeenBy);
