/*
 * Converts numbers to text and back, pads and trims strings, takes paths apart and folds case, all
 * byte by byte. The path routines rest on two scans: the last separator splits directory from
 * name, and the last dot with no slash behind it splits off the extension. UniqueFileName builds
 * on both and asks the platform's directory search which names are taken. RepeatChar, PadLeft and
 * TabsToSpaces apply the 255-byte limit themselves; the path routines do not apply it.
 */
#include "common/strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp866.h"
#include "platform/env.h"
#include "platform/find.h"

namespace {

// The separators that end a directory part: '\' and, on Linux, '/'; ':'
// after a drive letter.
bool IsNameSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// i stays one past the byte it looks at, so the unsigned index cannot wrap below zero.
// "C:\DL\NAME" gives 5; an empty path gives npos.
size_t LastNameSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsNameSeparator(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

}  // namespace

std::string ByteToHex(uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

bool TextToLong(std::string_view text, int32_t* value) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) {  // nothing to convert: fails just past the text
    *value = static_cast<int32_t>(i + 1);
    return false;
  }
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') {
      *value = static_cast<int32_t>(i + 1);
      return false;
    }
    v = v * 10 + (c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    // The negative side allows one more, for -2147483648.
    if (v > (negative ? INT64_C(2147483648) : INT64_C(2147483647))) {
      *value = static_cast<int32_t>(i + 1);
      return false;
    }
  }
  *value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

std::string LongToText(int32_t v) { return std::to_string(v); }

std::string RepeatChar(char c, int count) {
  if (count <= 0) return {};
  return std::string(std::min<size_t>(count, kMaxStr), c);
}

std::string PadLeft(const std::string& s, char fill, size_t width) {
  // Returning here also keeps the unsigned width - s.size() below from wrapping.
  if (s.size() >= width) return s;
  return Cut(std::string(width - s.size(), fill) + s);
}

std::string TrimBlanks(std::string_view s) {
  // The casts matter where char is signed: a letter such as 0xE0 would be negative there and pass
  // for a blank.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

std::string GetWord(int n, std::string_view s, std::string_view delimiters) {
  if (n <= 0) return {};
  auto isDelim = [&](char c) { return delimiters.find(c) != std::string_view::npos; };
  size_t i = 0;
  // Delimiters are skipped as a run, so doubled ones make no empty word: with " ," word 2 of
  // "one,,two" is "two".
  for (int word = 1;; ++word) {
    while (i < s.size() && isDelim(s[i])) ++i;
    if (i == s.size()) return {};
    size_t start = i;
    while (i < s.size() && !isDelim(s[i])) ++i;
    if (word == n) return std::string(s.substr(start, i - start));
  }
}

bool FindExtension(std::string_view name, size_t* pos) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The dot in "DIR.D\NAME" belongs to the directory. A final dot, as in "NAME.", still counts. On
  // failure *pos is left unset.
  if (name.find_first_of("\\/", dot + 1) != std::string_view::npos) return false;
  *pos = dot;
  return true;
}

void SplitName(const std::string& fileName, std::string* name, std::string* ext) {
  size_t dot;
  *name = fileName;
  ext->clear();
  if (FindExtension(fileName, &dot)) {
    *name = fileName.substr(0, dot);
    *ext = fileName.substr(dot + 1);
  }
}

std::string SetExtension(const std::string& name, const std::string& ext) {
  size_t pos;
  if (FindExtension(name, &pos)) return name.substr(0, pos + 1) + ext;
  return name + "." + ext;
}

std::string GetExtension(const std::string& name) {
  size_t pos;
  if (!FindExtension(name, &pos)) return {};
  // At most three characters are returned ("ZIPPED" gives "ZIP"), whereas SplitName returns the
  // whole extension.
  return name.substr(pos + 1, 3);
}

std::string FileNamePart(std::string_view path) {
  size_t sep = LastNameSeparator(path);
  if (sep == std::string_view::npos) return std::string(path);
  return std::string(path.substr(sep + 1));
}

std::string DirPart(std::string_view path) {
  size_t sep = LastNameSeparator(path);
  if (sep == std::string_view::npos) return {};
  // The root keeps its separator. This case must come first, as the next step reads path[sep - 1].
  if (sep == 0) return std::string(path.substr(0, 1));
  // A drive ("C:") and a drive root ("C:\") keep their last character.
  bool keep = path[sep] == ':' || path[sep - 1] == ':';
  return std::string(path.substr(0, keep ? sep + 1 : sep));
}

std::string EnsureBackslash(const std::string& path) {
  // "C:" stays as it is, since "C:\" would mean the root of the drive and not its current
  // directory.
  if (path.empty() || IsPathSeparator(path.back())) return path;
  bool slashStyle = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
  return path + (slashStyle ? '/' : '\\');
}

bool IsPathSeparator(char c) { return c == '\0' || c == '/' || c == ':' || c == '\\'; }

char UpCharCP866(char c) { return platform::Cp866Upper(c, platform::Cp866Fold::kText); }

std::string UpperStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpCharCP866(c);
  return out;
}

namespace {

// Folds A-Z and eight code page 437 capitals, and leaves other bytes alone. LowerStr therefore
// does not undo UpperStr outside A-Z: 0xA0 goes up to 0x80, which goes down to 0x87.
char LowChar437(char c) {
  auto u = static_cast<uint8_t>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 0x20);
  switch (u) {
    case 0x80: return '\x87';
    case 0x8E: return '\x84';
    case 0x8F: return '\x86';
    case 0x90: return '\x82';
    case 0x92: return '\x91';
    case 0x99: return '\x94';
    case 0x9A: return '\x81';
    case 0xA5: return '\xA4';
    default: return c;
  }
}

}  // namespace

std::string LowerStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowChar437(c);
  return out;
}

std::string TabsToSpaces(std::string_view s, int tabSize) {
  std::string out;
  if (tabSize <= 0) return out;
  for (char c : s) {
    if (out.size() >= kMaxStr) break;
    if (c != '\t') {
      out += c;
      continue;
    }
    // The next multiple of tabSize beyond the current length: 1 gives 8, and 8 gives 16, so a tab
    // adds at least one blank.
    size_t stop = (out.size() / tabSize + 1) * tabSize;
    if (stop > kMaxStr) break;
    out.append(stop - out.size(), ' ');
  }
  return out;
}

namespace {

bool NormalFileExists(const std::string& path) {
  platform::DirSearch search;
  // With attribute 0 the search passes over directories, so a directory's name counts as free.
  return search.First(path, 0) == platform::kDosOk;
}

}  // namespace

// The searches use the full path, but only the name part is returned; the caller has to join it to
// the directory again.
std::string UniqueFileName(const std::string& path) {
  if (!NormalFileExists(path)) return FileNamePart(path);
  for (int counter = 0; counter <= 0xFFF; ++counter) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03X", counter);
    std::string candidate = SetExtension(path, ext);
    if (!NormalFileExists(candidate)) return FileNamePart(candidate);
  }
  return {};
}

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string WordToHex(uint16_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = kDigits[v & 0xF];
  return s;
}

std::string LongToHex(uint32_t v) {
  return WordToHex(static_cast<uint16_t>(v >> 16)) + WordToHex(static_cast<uint16_t>(v));
}

std::string RealToText(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  double scale = std::pow(10.0, decimals);
  double scaled = std::round(value * scale);  // halves away from zero
  std::string text;
  // Below 1e18 the scaled value fits an int64_t. Larger values, infinities and NaN go to snprintf.
  if (std::isfinite(scaled) && std::fabs(scaled) < 1e18) {
    auto units = static_cast<int64_t>(scaled);
    // The sign comes from the rounded integer, so -0.04 with one decimal gives "0.0" and not
    // "-0.0".
    bool negative = units < 0;
    std::string digits = std::to_string(negative ? -units : units);
    if (decimals > 0) {
      // Zeros are added until a digit stands before the point: 0.04 with two decimals is 4 units,
      // "004", then "0.04".
      if (digits.size() <= static_cast<size_t>(decimals))
        digits.insert(0, decimals + 1 - digits.size(), '0');
      digits.insert(digits.size() - decimals, ".");
    }
    text = (negative ? "-" : "") + digits;
  } else {
    // The largest double has 309 digits before the point; with sign, point and 18 decimals it
    // still fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    text = buf;
  }
  if (width > 0 && text.size() < static_cast<size_t>(width))
    text.insert(0, width - text.size(), ' ');
  return text;
}
