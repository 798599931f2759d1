#include "base/section_text.h"

#include <cstring>

namespace {

constexpr size_t kMaxLine = 255;
// Past this many columns a line is wrapped at its last blank.
constexpr size_t kWrapColumn = 78;
// A blank this close behind the last one doesn't wrap yet.
constexpr size_t kMinWordRun = 5;

bool EndsLine(char c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

size_t CutLine(const char* text, size_t size, std::string* line) {
  const size_t limit = size < kMaxLine ? size : kMaxLine;
  // The line runs to the first CR or LF within the limit.
  size_t end = limit;
  if (const void* cr = std::memchr(text, '\r', end))
    end = static_cast<size_t>(static_cast<const char*>(cr) - text);
  if (const void* lf = std::memchr(text, '\n', end))
    end = static_cast<size_t>(static_cast<const char*>(lf) - text);
  size_t keep = end;
  // Only a line that reaches the wrap column can be wrapped at a blank.
  if (end >= kWrapColumn) {
    size_t lastBlank = 0;  // characters before the last blank; 0 = none
    bool wrapped = false;
    // Up to the wrap column a blank never wraps: only the last one counts.
    size_t n = end < kWrapColumn + 1 ? end : kWrapColumn + 1;
    if (const void* blank = memrchr(text, ' ', n))
      lastBlank = static_cast<size_t>(static_cast<const char*>(blank) - text);
    for (; n < end; ++n) {
      if (text[n] != ' ') continue;
      if (n > kWrapColumn && n - lastBlank > kMinWordRun && lastBlank > 0) {
        wrapped = true;
        break;
      }
      lastBlank = n;
    }
    if (wrapped || lastBlank > 0) keep = lastBlank;
  }
  line->assign(text, keep);
  size_t advance = keep;
  if (advance < size && EndsLine(text[advance])) ++advance;
  return advance;
}

bool KeepSectionLine(const std::string& line, bool keepKludges, bool keepSeenBy) {
  if (!keepSeenBy && line.compare(0, 8, "SEEN-BY:") == 0) return false;
  if (line.find('\x1A') != std::string::npos) return false;
  if (line.compare(0, 5, "AREA:") == 0) return false;
  if (!keepKludges && !line.empty() && line[0] == '\x01') return false;
  return true;
}

void WriteSectionText(TTextStream& out, const char* text, size_t size, bool keepKludges,
                      bool keepSeenBy) {
  const int64_t end = static_cast<int64_t>(size) - 2;
  size_t pos = 0;
  std::string line;
  do {
    pos += CutLine(text + pos, size - pos, &line);
    if (KeepSectionLine(line, keepKludges, keepSeenBy)) out.WriteLine(line);
  } while (static_cast<int64_t>(pos) < end);
  out.WriteLine("");
}
