/*
 * Decides whether file names, texts and FidoNet addresses fit the masks of the settings, and
 * searches raw buffers for byte patterns. List functions split a mask text into words and hand
 * each to a single-mask matcher. In mask lists a word with '!' is met by whatever does not fit it,
 * and one met word is enough; in address lists the first fitting entry decides, and '!' turns its
 * answer into no. Text comparisons here are exact about case, except in BufferPosUpper.
 */
#include "common/masks.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/settings.h"
#include "common/strings.h"

namespace {

// The maximal runs of non-delimiters of s, at most maxWords of them.
std::vector<std::string_view> Words(std::string_view s, std::string_view delimiters,
                                    size_t maxWords) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size() && words.size() < maxWords) {
    while (i < s.size() && delimiters.find(s[i]) != std::string_view::npos) ++i;
    size_t start = i;
    while (i < s.size() && delimiters.find(s[i]) == std::string_view::npos) ++i;
    // Delimiters at the end leave an empty run, which is dropped; callers rely on this when they
    // read word[0].
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// A field of width bytes, the text cut to it and padded with zero bytes.
std::string Field(std::string_view text, size_t width) {
  std::string f(text.substr(0, width));
  // The zero bytes make length count: "READ" doesn't fit "README", because a zero byte meets the
  // 'M'.
  f.resize(width, '\0');
  return f;
}

bool FieldMatches(const std::string& mask, const std::string& file) {
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i] != '?' && mask[i] != file[i]) return false;
  return true;
}

const std::array<unsigned char, 256>& UpperTable() {
  // Built once, at the first call, so that a search needs a look-up per byte and no call to
  // UpCharCP866.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<unsigned char>(UpCharCP866(static_cast<char>(c)));
    return t;
  }();
  return table;
}

}  // namespace

void ExpandStar(std::string& field, size_t width) {
  field.resize(width, '\0');
  size_t star = field.find('*');
  if (star != std::string::npos)
    for (size_t i = star; i < width; ++i) field[i] = '?';
}

bool Match83(std::string_view name, std::string_view ext, std::string_view mask) {
  std::string maskName, maskExt;
  size_t dot = mask.find('.');
  if (dot != std::string_view::npos) {
    maskName = Field(mask.substr(0, dot), 8);
    maskExt = Field(mask.substr(dot + 1), 3);
  } else {
    // A mask without a dot asks for an empty extension.
    maskName = Field(mask, 8);
    maskExt = Field("", 3);
  }
  // The extension may come with or without its dot.
  if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
  std::string fileName = Field(name, 8);
  std::string fileExt = Field(ext, 3);
  ExpandStar(maskName, 8);
  ExpandStar(maskExt, 3);
  return FieldMatches(maskName, fileName) && FieldMatches(maskExt, fileExt);
}

bool MatchMaskList(std::string_view name, std::string_view ext, std::string_view masks) {
  for (std::string_view word : Words(masks, " ,", 255)) {
    bool negated = word[0] == '!';
    if (negated) word.remove_prefix(1);
    // A lone '!' would otherwise negate an empty mask and accept nearly every file.
    if (word.empty()) continue;
    if (Match83(name, ext, word) != negated) return true;
  }
  return false;
}

bool TextMatches(std::string_view text, std::string_view rawMask) {
  std::string mask = TrimBlanks(rawMask);
  bool lead = !mask.empty() && mask.front() == '*';
  bool trail = !mask.empty() && mask.back() == '*';
  // A lone star is both first and last character. It has to be settled here, since the cuts below
  // would take two characters from a text of one.
  if (lead && mask.size() == 1) return true;
  std::string_view m = mask;
  if (lead) m.remove_prefix(1);
  if (trail) m.remove_suffix(1);
  if (!lead && !trail) return text == m;
  // Keeps text.size() - m.size() below from wrapping, and stops "AB*AB"-like overlaps of length
  // from mattering.
  if (text.size() < m.size()) return false;
  if (lead && !trail) return text.substr(text.size() - m.size()) == m;
  if (trail && !lead) return text.substr(0, m.size()) == m;
  // With stars at both ends the rest may stand anywhere; "**" leaves nothing to look for and fits
  // no text.
  return !m.empty() && text.find(m) != std::string_view::npos;
}

bool TextMatchesList(std::string_view text, std::string_view masks) {
  // Only commas separate here, so a mask may contain blanks. Words after the twentieth are
  // ignored.
  for (std::string_view word : Words(masks, ",", 20)) {
    bool negated = word[0] == '!';
    if (negated) word.remove_prefix(1);
    if (TextMatches(text, word) != negated) return true;
  }
  return false;
}

bool TextInMaskLists(const TSortedStrings& list, std::string_view text) {
  for (const std::string& item : list)
    if (TextMatchesList(text, item)) return true;
  return false;
}

bool AddressMatches(int16_t zone, int16_t net, int16_t node, int16_t point, int16_t patZone,
                    int16_t patNet, int16_t patNode, int16_t patPoint) {
  // -1 in a pattern stands for any value of that part.
  auto part = [](int16_t v, int16_t pat) { return pat == -1 || v == pat; };
  return part(zone, patZone) && part(net, patNet) && part(node, patNode) &&
         part(point, patPoint);
}

bool AddressInList(const TSortedStrings& list, int16_t zone, int16_t net, int16_t node,
                   int16_t point) {
  // The first fitting entry ends the search, so an exclusion counts only when it comes before a
  // wider entry that also fits.
  for (const std::string& entry : list) {
    std::string_view item = std::string_view(entry).substr(0, 40);
    bool negated = !item.empty() && item[0] == '!';
    if (negated) item.remove_prefix(1);
    FidoAddress p = ParseAddress(item);
    if (AddressMatches(zone, net, node, point, p.Zone, p.Net, p.Node, p.Point))
      return !negated;
  }
  return false;
}


uint16_t BufferPos(const char* buffer, uint16_t bufLen, const char* pattern, uint16_t patLen) {
  // Also keeps the subtraction below from going negative. An empty pattern is reported as not
  // found.
  if (patLen == 0 || bufLen < patLen) return kNoPos;
  const size_t last = bufLen - patLen;
  const char* p = buffer;
  // One past the last possible start: with 10 bytes and a pattern of 4, starts run from 0 to 6, so
  // memcmp stays inside the buffer.
  const char* end = buffer + last + 1;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, pattern[0], end - p));
    if (!p) break;
    if (std::memcmp(p + 1, pattern + 1, patLen - 1) == 0)
      return static_cast<uint16_t>(p - buffer);
    ++p;
  }
  return kNoPos;
}

uint16_t BufferPosUpper(const char* buffer, uint16_t bufLen, const char* pattern,
                        uint16_t patLen) {
  if (patLen == 0 || bufLen < patLen) return kNoPos;
  const auto& up = UpperTable();
  // The cast matters: a char above 127 may be negative and would index before the table.
  auto u = [&up](char c) { return up[static_cast<unsigned char>(c)]; };
  const unsigned char first = u(pattern[0]);
  const size_t last = bufLen - patLen;
  for (size_t i = 0; i <= last; ++i) {
    // Comparing the first byte alone skips most positions cheaply. Both sides are converted, so
    // the pattern may be in either case.
    if (u(buffer[i]) != first) continue;
    size_t k = 1;
    while (k < patLen && u(buffer[i + k]) == u(pattern[k])) ++k;
    if (k == patLen) return static_cast<uint16_t>(i);
  }
  return kNoPos;
}

bool ListHasSubstring(const TSortedStrings& list, std::string_view text) {
  // An empty item occurs nowhere, as with a substring search of the old kind.
  for (const std::string& item : list)
    if (!item.empty() && text.find(item) != std::string_view::npos) return true;
  return false;
}

bool ListHasExact(const TSortedStrings& list, std::string_view text) {
  for (const std::string& item : list)
    if (item == text) return true;
  return false;
}

bool AreaHasResultR(const std::string& area) {
  // The first rule whose mask fits gives the answer, even when that answer is no; later rules
  // aren't asked.
  for (const auto& rule : ResultDirList)
    if (TextMatchesList(area, rule->AreaMask)) return rule->RemoveMsg != 0;
  return false;
}
