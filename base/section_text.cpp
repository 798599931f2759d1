#include "base/section_text.h"

#include "base/section_writer.h"

namespace {

constexpr size_t kMaxLine = 255;
// Past this many columns a line is wrapped at its last blank.
constexpr size_t kWrapColumn = 78;
// A blank this close behind the last one doesn't wrap yet.
constexpr size_t kMinWordRun = 5;

bool EndsLine(char c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

size_t CutLine(const char* text, size_t size, std::string* line) {
  line->clear();
  size_t lastBlank = 0;  // characters before the last blank; 0 = none
  size_t n = 0;
  bool wrapped = false;
  while (n < size && n < kMaxLine) {
    char c = text[n];
    if (c == '\r' || c == '\n') break;
    if (c == ' ') {
      if (n > kWrapColumn && n - lastBlank > kMinWordRun && lastBlank > 0) {
        wrapped = true;
        break;
      }
      lastBlank = n;
    }
    line->push_back(c);
    ++n;
  }
  if (wrapped || (n >= kWrapColumn && lastBlank > 0)) line->resize(lastBlank);
  size_t advance = line->size();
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
