// The file lists a decoded file joins in its destination directory
// (FILES.BBS, DESCRIPT.ION), the descriptor file (the first section's
// message with the uu-code taken out), and the word test that picks the
// DESCRIPT.ION line source.
#pragma once

#include <string>
#include <vector>

// One description: lines of at most 255 bytes, as they came.
using TLineList = std::vector<std::string>;

// Appends the entry of fileName (first line of lines after the name padded
// to 12 columns and the ZEROCOUNTER text, further lines after LONGDESCCHAR
// or IDENTFILL blanks) to listPath. lines is never empty. The entry goes in
// whole or not at all; a list that can't be written prints "Error!" and
// logs "Can't update: " + listPath.
void UpdateFilesBbs(const std::string& listPath, const std::string& fileName,
                    const TLineList& lines);
// Appends "name first-line" to listPath and marks it hidden and archive;
// failures as for UpdateFilesBbs.
void UpdateDescriptIon(const std::string& listPath, const std::string& fileName,
                       const TLineList& lines);

// Writes the descriptor of a decoded file: a header naming destPath and the
// posted fileName, then the lines of the section file at sectionPath with
// every uu-code block replaced by one bracketed line. append (the file's
// RESULTEXIST is RENAME) adds to an existing descriptor instead of starting
// it anew.
void WriteDescriptorFile(const std::string& sectionPath, const std::string& descriptorPath,
                         const std::string& destPath, const std::string& fileName, bool append);

// True when line holds five letters in a row, or ends in three or four
// (Latin and code page 866 Cyrillic letters).
bool LooksLikeText(const std::string& line);
