// How message text goes into a section file: cut into lines, filtered, each
// written with CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "common/text_stream.h"

// One line of at most 255 characters from text[0..size), wrapped at a word
// boundary past about 78 columns. Returns how far to advance: the line and
// the one character (CR, LF or blank) behind it, if any.
size_t CutLine(const char* text, size_t size, std::string* line);

// The line filter: false for a line the section file leaves out (SEEN-BY
// unless kept, any line with 1Ah, AREA lines, kludges unless kept).
bool KeepSectionLine(const std::string& line, bool keepKludges, bool keepSeenBy);

// Writes text[0..size) through CutLine and the filter, then one empty line.
// At least one line is always taken.
void WriteSectionText(TTextStream& out, const char* text, size_t size, bool keepKludges,
                      bool keepSeenBy);
