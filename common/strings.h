// Text, path and number routines on byte strings of at most 255 characters
// (code page 866); a longer result is cut to 255.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kMaxStr = 255;

inline std::string Cut(std::string s, size_t max = kMaxStr) {
  if (s.size() > max) s.resize(max);
  return s;
}

std::string ByteToHex(uint8_t b);
// Trailing blanks removed, then decimal with optional sign. On failure the
// out value is the 1-based position of the first character that did not
// convert; a value outside 32 bits fails.
bool TextToLong(std::string_view text, int32_t* value);
std::string LongToText(int32_t v);
std::string RepeatChar(char c, int count);
std::string PadLeft(const std::string& s, char fill, size_t width);
std::string TrimBlanks(std::string_view s);  // strips bytes <= 20h at both ends
// The n-th (from 1) maximal run of non-delimiters; delimiters given as a set of bytes.
std::string GetWord(int n, std::string_view s, std::string_view delimiters);
// Position (0-based) of the last '.', true when no separator stands after it.
bool FindExtension(std::string_view name, size_t* pos);
// The name before that dot and the extension after it (none: the whole name
// and an empty extension), as the mask lists take them.
void SplitName(const std::string& fileName, std::string* name, std::string* ext);
std::string SetExtension(const std::string& name, const std::string& ext);
std::string GetExtension(const std::string& name);
std::string FileNamePart(std::string_view path);
std::string DirPart(std::string_view path);
// Adds '\' (or '/' when the path uses '/' and no '\') unless the path is
// empty or ends in a separator.
std::string EnsureBackslash(const std::string& path);
bool IsPathSeparator(char c);  // 00h, '/', ':', '\'

// The kText folding of platform/cp866.h: what the programs compare words by.
char UpCharCP866(char c);
std::string UpperStr(std::string_view s);
std::string LowerStr(std::string_view s);
std::string TabsToSpaces(std::string_view s, int tabSize);

// Name part of a free file name for path: the path itself when no file of
// that name exists, else the extension replaced by 000, 001 ... FFF. Empty
// when all of them are taken.
std::string UniqueFileName(const std::string& path);

bool IsHexDigit(char c);     // 0-9, A-F, a-f
int HexDigitValue(char c);   // its value; -1 for anything else
std::string WordToHex(uint16_t v);  // 4 upper-case hexadecimal digits
std::string LongToHex(uint32_t v);  // 8 upper-case hexadecimal digits
// Value rounded to decimals places (halves away from zero), padded on the
// left with blanks to width.
std::string RealToText(double value, int width, int decimals);

