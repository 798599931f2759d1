#include "scanner/section_detect.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/file_names.h"
#include "base/section_text.h"
#include "base/section_writer.h"
#include "common/console.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "scanner/message.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// BufferPos for the markers searched through whole messages, keyed on the
// marker's second byte: the 'c' of "ection " is far rarer in text than the
// 'e' a first-byte search stops at.
uint16_t FindMarker(const char* text, uint16_t len, std::string_view marker) {
  const size_t m = marker.size();
  if (m == 0 || len < m) return kNoPos;
  const size_t k = m > 1 ? 1 : 0;
  const char* end = text + (len - m) + k + 1;  // past the key byte of the last start
  for (const char* p = text + k; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, marker[k], static_cast<size_t>(end - p)));
    if (!p) break;
    if (std::memcmp(p - k, marker.data(), m) == 0) return static_cast<uint16_t>(p - k - text);
  }
  return kNoPos;
}

// Whether the header whose "ection " starts at secPos stands at a line start
// (right after the line end, or after one blank); *lineStart is where that
// line begins. The start of the text counts as a line start, and nothing
// before it is read.
bool HeaderAtLineStart(const char* text, uint16_t secPos, uint16_t* lineStart) {
  if (secPos < 2) {
    *lineStart = 0;
    return true;
  }
  const size_t before = secPos - 2;  // the byte before the header's letter
  if (IsLineEnd(text[before])) {
    *lineStart = static_cast<uint16_t>(before + 1);
    return true;
  }
  if (text[before] == ' ' && (before == 0 || IsLineEnd(text[before - 1]))) {
    *lineStart = static_cast<uint16_t>(before);
    return true;
  }
  return false;
}

// The header search without the last-part test.
int NextHeader(const char* text, uint16_t textLen, TSectionScan& scan) {
  if (scan.Pos >= textLen) return kNoMoreSections;
  const std::string_view all(text, textLen);
  uint16_t p = FindMarker(text + scan.Pos, textLen - scan.Pos, marker::kSection);
  if (p == kNoPos) return kNoMoreSections;
  scan.SecPos = scan.Pos + p;
  scan.Pos = scan.SecPos + 7;

  std::string numText = CopyWord(all, scan.Pos, 5);
  scan.Pos += static_cast<uint16_t>(numText.size());
  int32_t number = 0;
  // The number goes into a 16-bit field: anything outside it is no number.
  if (numText.empty() || !TextToLong(numText, &number) || number < 0 || number > 65535)
    return kNotANumber;

  const uint16_t window = std::min<uint16_t>(60, textLen - scan.Pos);
  uint16_t q = BufferPos(text + scan.Pos, window, marker::kOfFile);
  if (q == kNoPos) return kNoMoreSections;
  scan.Pos += q + 9;

  std::string name = DotsToUnderscores(CopyWord(all, scan.Pos, 128));
  if (name.empty()) return kNoMoreSections;
  if (!HeaderAtLineStart(text, scan.SecPos, &scan.LineStart)) return kNotAtLineStart;
  scan.Name = UpperStr(name);
  scan.SectionNo = static_cast<uint16_t>(number);
  return kSectionFound;
}

bool StretchHas(const char* text, uint16_t from, uint16_t to, const char* marker) {
  return FindMarker(text + from, to - from, marker) != kNoPos;
}


bool LooksLikeUu(const char* text, uint16_t textLen, bool strict) {
  int count = 0;
  size_t off = 0;
  std::string line;  // one buffer for all lines: most messages have many
  while (off + 2 <= textLen) {
    CutLine(text + off, textLen - off, &line);
    const size_t len = line.size();
    off += len + 1;
    if (len == 0 || (len - 1) % 4 >= 2) continue;
    if (strict && len < 5) continue;
    const bool rightFirst =
        static_cast<unsigned char>(line[0]) == (len - 1) * 3 / 4 + 32;
    if (!rightFirst) {
      if (count > 0) --count;
      continue;
    }
    if (strict && !std::all_of(line.begin(), line.end(), [](char c) {
          auto b = static_cast<unsigned char>(c);
          return b >= 0x21 && b <= 0x60;
        }))
      continue;
    if (++count >= Settings.CheckDeep) return true;
  }
  return false;
}

}  // namespace

int FindNextSection(const char* text, uint16_t textLen, TSectionScan& scan) {
  int code = NextHeader(text, textLen, scan);
  if (code != kSectionFound) return code;

  // The section runs to the line of the next header that would be accepted;
  // the last-part markers count only inside it, or a later section's
  // markers would declare this one the last.
  TSectionScan ahead = scan;
  int next;
  do {
    next = NextHeader(text, textLen, ahead);
  } while (next == kNotAtLineStart || next == kNotANumber);
  scan.StretchEnd = next == kSectionFound ? ahead.LineStart : textLen;

  const uint16_t from = static_cast<uint16_t>(
      std::min<size_t>(scan.Pos + scan.Name.size(), scan.StretchEnd));
  if (StretchHas(text, from, scan.StretchEnd, marker::kSumR))
    scan.IsLast = StretchHas(text, from, scan.StretchEnd, marker::kEntire);
  else
    scan.IsLast = StretchHas(text, from, scan.StretchEnd, marker::kUuEnd);
  return kSectionFound;
}

void CheckSectionFile(TSectionWriter& writer, const TSectionScan& scan, uint16_t stretchStart,
                      uint16_t textLen) {
  TCurSection& c = writer.CurSection;
  const std::string name = UpperStr(scan.Name);
  if (!NamePasses(name, true)) return;
  if (ListHasSubstring(TwitSubjList, c.Subj)) {
    LogLine("Twit word in subject: " + c.Subj, kLogPlain);
    WriteColored("Twit word in subject: " + c.Subj + "\r\n", kColorNotice);
    return;
  }
  ExtractMsgId(writer, textLen);
  c.FileName = name;
  c.SectionNo = scan.SectionNo;
  c.TextStart = stretchStart;
  c.TextSize = scan.StretchEnd - stretchStart;
  c.IsBad = false;
  c.IsLast = scan.IsLast;
  writer.WriteSection(c, writer.MsgTextView());
}

bool FindSections(TSectionWriter& writer, uint16_t textLen) {
  TCurSection& c = writer.CurSection;
  const char* text = writer.MsgTextBuffer();
  if (textLen == 0 || text == nullptr) return false;
  textLen = std::min(textLen, writer.MsgTextCapacity());

  bool result = false;
  int found = 0;
  TSectionScan scan;
  int code;
  do {
    scan.Name.clear();
    scan.IsLast = false;
    code = FindNextSection(text, textLen, scan);
    if (code == kSectionFound) {
      // The first section keeps the text before it (the kludges too).
      const uint16_t stretchStart = found == 0 ? 0 : scan.LineStart;
      ++found;
      WriteColored("Section " + std::to_string(scan.SectionNo) + " of file " + scan.Name +
                       ".\r\n",
                   kColorInfo);
      CheckSectionFile(writer, scan, stretchStart, textLen);
      result = true;
    }
  } while (code != kNoMoreSections);

  if (found == 0 && Settings.CheckUuCode) {
    const bool looks = Settings.BadScanMode == kBadScanMode1 ? LooksLikeUuMode1(text, textLen)
                                                 : LooksLikeUuMode2(text, textLen);
    if (looks) {
      ExtractMsgId(writer, textLen);
      bool isLast = false;
      std::string name = NameFromBeginLine(text, textLen, 0, &isLast);
      WriteColored("Non-standard type of uu-code detected!\r\n", kColorInfo);
      c.FileName = name;
      c.SectionNo = 0;
      c.TextStart = 0;
      c.TextSize = textLen;
      c.IsBad = true;
      c.IsLast = isLast;
      writer.WriteSection(c, writer.MsgTextView());
      result = true;
    }
  }
  return result;
}

std::string NameFromBeginLine(const char* text, uint16_t textLen, uint16_t pos, bool* isLast) {
  std::string name;
  size_t p = pos;
  while (p + 2 < textLen) {
    std::string line;
    CutLine(text + p, textLen - p, &line);
    if (line.starts_with(marker::kBegin)) {
      name = Cut(UpperStr(TrimBlanks(GetWord(3, line, " "))), 128);
      break;
    }
    if (line == "end") *isLast = true;
    p += line.size() + 1;
  }
  if (name.empty()) return name;
  // A begin line is as hostile as a header: the same name checks, and a
  // name that fails gives the bad section no name at all.
  name = DotsToUnderscores(name);
  if (name.empty() || !NamePasses(name, false)) return "";
  return name;
}


bool LooksLikeUuMode1(const char* text, uint16_t textLen) {
  return LooksLikeUu(text, textLen, false);
}

bool LooksLikeUuMode2(const char* text, uint16_t textLen) {
  return LooksLikeUu(text, textLen, true);
}







