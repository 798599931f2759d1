// The checks a posted file name must pass wherever a program takes one
// from mail (section headers, begin lines, the decoder's foreign blocks,
// the repair tool's header reader), and the small word helpers they use.
#pragma once

#include <string>
#include <string_view>

#include "common/sorted_list.h"

// Reserved device names (CON, LPT, ...), filled by LoadDeviceNames.
extern TSortedStrings DeviceList;
// Inserts the reserved device names.
void LoadDeviceNames(TSortedStrings& list);

bool ValidFileNameChars(std::string_view name);
// The bytes above 20h from text[src] on, at most max of them; never reads
// past the end of text.
std::string CopyWord(std::string_view text, size_t src, size_t max);
// The name part of the path with every '.' but the last made '_'.
std::string DotsToUnderscores(std::string_view name);
// A dupe base file's name: its extension "D" and two hexadecimal digits,
// in either case (a path's last part is taken).
bool IsDupeFileName(const std::string& name);
bool IsSkipFile(const std::string& name);    // SKIPFILE masks
bool IsDeviceName(const std::string& name);  // CON, LPT, ... before the first '.'

// The checks a file name from a header or a begin line must pass (its
// characters, a leading ".", SKIPFILE, device names); the console and log lines
// are written only when report is set.
bool NamePasses(const std::string& name, bool report);
