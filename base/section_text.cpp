#include "base/section_text.h"

#include <cstring>
#include <string_view>

namespace {

constexpr size_t kMaxLine = 255;
// Past this many columns a line is wrapped at its last blank.
constexpr size_t kWrapColumn = 78;
// A blank this close behind the last one doesn't wrap yet.
constexpr size_t kMinWordRun = 5;

bool EndsLine(char c) { return c == '\r' || c == '\n' || c == ' '; }

// CutLine's cut without the copy: the line's length in *keep, the advance
// returned. noLf: the caller knows the text holds no LF.
size_t CutAt(const char* text, size_t size, bool noLf, size_t* keep) {
  const size_t limit = size < kMaxLine ? size : kMaxLine;
  // The line runs to the first CR or LF within the limit.
  size_t end = limit;
  if (const void* cr = std::memchr(text, '\r', end))
    end = static_cast<size_t>(static_cast<const char*>(cr) - text);
  if (!noLf)
    if (const void* lf = std::memchr(text, '\n', end))
      end = static_cast<size_t>(static_cast<const char*>(lf) - text);
  *keep = end;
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
    if (wrapped || lastBlank > 0) *keep = lastBlank;
  }
  size_t advance = *keep;
  if (advance < size && EndsLine(text[advance])) ++advance;
  return advance;
}

// KeepSectionLine on a view; mayHaveEof false: the text holds no 1Ah.
bool KeepLine(std::string_view line, bool keepKludges, bool keepSeenBy, bool mayHaveEof) {
  if (!keepSeenBy && line.starts_with("SEEN-BY:")) return false;
  if (mayHaveEof && line.find('\x1A') != std::string_view::npos) return false;
  if (line.starts_with("AREA:")) return false;
  if (!keepKludges && !line.empty() && line[0] == '\x01') return false;
  return true;
}

}  // namespace

size_t CutLine(const char* text, size_t size, std::string* line) {
  size_t keep = 0;
  const size_t advance = CutAt(text, size, false, &keep);
  line->assign(text, keep);
  return advance;
}

bool KeepSectionLine(const std::string& line, bool keepKludges, bool keepSeenBy) {
  return KeepLine(line, keepKludges, keepSeenBy, true);
}

void WriteSectionText(TTextStream& out, const char* text, size_t size, bool keepKludges,
                      bool keepSeenBy) {
  // Mail text ends its lines with CR alone and rarely holds 1Ah: one search
  // of the whole text each spares one per line.
  const bool noLf = std::memchr(text, '\n', size) == nullptr;
  const bool mayHaveEof = std::memchr(text, '\x1A', size) != nullptr;
  const int64_t end = static_cast<int64_t>(size) - 2;
  size_t pos = 0;
  do {
    size_t keep = 0;
    const size_t advance = CutAt(text + pos, size - pos, noLf, &keep);
    if (KeepLine(std::string_view(text + pos, keep), keepKludges, keepSeenBy, mayHaveEof)) {
      out.Write(text + pos, keep);
      out.Write("\r\n", 2);
    }
    pos += advance;
  } while (static_cast<int64_t>(pos) < end);
  out.WriteLine("");
}
