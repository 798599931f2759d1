// Section detection for one message in the shared text buffer: finds the
// "Section N of file NAME" headers a file splitter writes before each
// uuencoded part, checks the file names and stores every section through
// the section writer; a message without a header may still be stored as a
// non-standard section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/sorted_list.h"

class TSectionWriter;

// Stores every section of the message text (textLen bytes of the text
// buffer). True when a header was found (whether or not its file passed the
// checks) or a non-standard section was stored.
bool FindSections(TSectionWriter& writer, uint16_t textLen);

// The running state of the header search in one message.
struct TSectionScan {
  uint16_t Pos = 0;        // where the next search begins
  uint16_t SecPos = 0;     // offset of the last "ection " found
  uint16_t LineStart = 0;  // offset of the line that holds the header (code 1)
  uint16_t SectionNo = 0;
  std::string Name;        // upper-cased, dots but the last made underscores
  bool IsLast = false;
  // Where the section's stretch ends: the line of the next accepted header,
  // or the end of the text (code 1).
  uint16_t StretchEnd = 0;
};

enum : int {
  kNoMoreSections = 0,   // ends the search in this message
  kSectionFound = 1,     // a header with a file name at a line start
  kNotAtLineStart = 2,
  kNotANumber = 3,
};
// The next header from scan.Pos in text[0..textLen); one of the codes above.
int FindNextSection(const char* text, uint16_t textLen, TSectionScan& scan);

// The file name of a non-standard section: the third word of the first
// "begin " line from pos, checked like a header's name (empty when there is
// none or it fails). Sets *isLast when an "end" line comes first.
std::string NameFromBeginLine(const char* text, uint16_t textLen, uint16_t pos, bool* isLast);

// The file-name checks for an accepted header (code 1 of FindNextSection);
// when they pass, stores the section as the stretch of the text from
// stretchStart to scan.StretchEnd.
void CheckSectionFile(TSectionWriter& writer, const TSectionScan& scan, uint16_t stretchStart,
                      uint16_t textLen);

bool LooksLikeUuMode1(const char* text, uint16_t textLen);
bool LooksLikeUuMode2(const char* text, uint16_t textLen);
