/*
 * Each helper copies from its view into new strings; the substitutions swap single bytes, so
 * lengths hold, and the split counts bytes.
 */
#include "decoder/msg_text.h"

std::string CyrillicEnToH(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\x8D') c = 'H';
  return out;
}

std::string CyrillicToLatinLookalikes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\x8D') c = 'H';
    else if (c == '\x93') c = 'Y';
  }
  return out;
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
  return std::string(text.substr(0, n));
}

void SplitAtWordBoundary(std::string_view text, std::string& head, std::string& rest,
                         size_t width, bool pad) {
  // Positions count from 1 as in the wrapping rule; at(p) is text[p-1].
  const size_t len = text.size();
  auto blank = [&](size_t p) { return text[p - 1] == ' '; };
  size_t p;
  if (len <= width) {
    p = len;
  } else {
    // With "ab  cdefghij" and width 7, p runs from 7 to the word's end at 12, past width, then
    // back over the word to 4 and over the blanks to 2: head is "ab", rest "cdefghij".
    p = width;
    while (p >= 1 && p <= len && !blank(p)) ++p;
    if (p > len) p = len;
    while (p > 0 && blank(p)) --p;
    if (p > width) {
      while (p > 0 && !blank(p)) --p;
      if (p == 0) {
        p = width;
      } else {
        while (p > 0 && blank(p)) --p;
      }
    }
  }
  // text may view rest, which is built before it is assigned, but not head, overwritten while text
  // is still to be read.
  head = std::string(text.substr(0, p));
  size_t q = p + 1;
  while (q <= len && blank(q)) ++q;
  rest = q <= len ? std::string(text.substr(q - 1)) : std::string();
  if (pad && head.size() < width) head.append(width - head.size(), ' ');
}
