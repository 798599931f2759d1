// Text helpers of the decoder's outgoing texts (reports, TIC files,
// descriptions): the two Cyrillic substitutions, trimming and word wrapping.
#pragma once

#include <string>
#include <string_view>

// Every byte 8Dh (Cyrillic capital EN) becomes 'H'.
std::string CyrillicEnToH(std::string_view text);
// 8Dh becomes 'H' and 93h (Cyrillic capital U) becomes 'Y'.
std::string CyrillicToLatinLookalikes(std::string_view text);
// Removes trailing bytes 00h to 20h.
std::string TrimTrailingBlanks(std::string_view text);
// Cuts text at a word boundary: head holds at most width characters (a
// word longer than width is cut at width), rest the remainder without its
// leading blanks; with pad a shorter head is filled with blanks to width.
void SplitAtWordBoundary(std::string_view text, std::string& head, std::string& rest,
                         size_t width, bool pad);
