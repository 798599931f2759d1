#include "base/uudecoder.h"

#include <algorithm>
#include <string_view>


uint16_t SumR(uint16_t sum, const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < len; ++i) {
    sum = static_cast<uint16_t>((sum >> 1) | (sum << 15));
    sum = static_cast<uint16_t>(sum + p[i]);
  }
  return sum;
}

namespace {

constexpr size_t kMaxLineRead = 255;   // longer text lines are cut here
constexpr size_t kMaxUuLine = 128;     // longer lines are not uu-code
constexpr int kMaxLineBytes = 45;      // 15 groups of four characters
constexpr size_t kReadBuffer = 65536;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<uint8_t>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits that starts at or after *pos; false when none.
// The value wraps at the width of T, as the old fixed-width fields did.
template <typename T>
bool NextNumber(std::string_view s, size_t* pos, T* out) {
  size_t i = *pos;
  while (i < s.size() && !IsDigit(s[i])) ++i;
  if (i == s.size()) return false;
  uint32_t value = 0;
  while (i < s.size() && IsDigit(s[i])) value = value * 10u + static_cast<uint32_t>(s[i++] - '0');
  *pos = i;
  *out = static_cast<T>(value);
  return true;
}

// The checksum and size figures of a "sum -r" line; absent ones keep theirs.
void ReadSumFigures(std::string_view line, uint16_t* sum, int32_t* size) {
  size_t pos = 0;
  if (NextNumber(line, &pos, sum)) NextNumber(line, &pos, size);
}

bool IsBackquoteLine(std::string_view s) { return s == "`" || s == "``"; }

bool IsDataLine(std::string_view s) {
  auto first = static_cast<uint8_t>(s.front());
  if (first < 0x21 || first > 0x60) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<uint8_t>(ch);
    return c >= 0x20 && c <= 0x60;
  });
}

uint8_t UuValue(std::string_view s, size_t i) {
  // Characters the line doesn't hold decode as zero.
  return i < s.size() ? static_cast<uint8_t>((static_cast<uint8_t>(s[i]) - 0x20) & 0x3F) : 0;
}

uint8_t Sextet(char c) { return static_cast<uint8_t>((static_cast<uint8_t>(c) - 0x20) & 0x3F); }

// Decodes one data line: its first character tells how many bytes it holds.
// out has room for kMaxLineBytes.
size_t DecodeLine(std::string_view s, uint8_t* out) {
  int n = std::min<int>(UuValue(s, 0), kMaxLineBytes);
  const size_t groups = (static_cast<size_t>(n) + 2) / 3;
  if (s.size() >= 1 + groups * 4) {
    // Every character is there: whole groups, the last one's spare bytes
    // within out and never counted.
    const char* p = s.data() + 1;
    for (size_t g = 0; g < groups; ++g, p += 4, out += 3) {
      const uint8_t a = Sextet(p[0]), b = Sextet(p[1]), c = Sextet(p[2]), d = Sextet(p[3]);
      out[0] = static_cast<uint8_t>((a << 2) | (b >> 4));
      out[1] = static_cast<uint8_t>((b << 4) | (c >> 2));
      out[2] = static_cast<uint8_t>((c << 6) | d);
    }
    return static_cast<size_t>(n);
  }
  for (int j = 0; j < n; ++j) {
    size_t g = 1 + static_cast<size_t>(j / 3) * 4;
    uint8_t a = UuValue(s, g), b = UuValue(s, g + 1), c = UuValue(s, g + 2), d = UuValue(s, g + 3);
    switch (j % 3) {
      case 0: out[j] = static_cast<uint8_t>((a << 2) | (b >> 4)); break;
      case 1: out[j] = static_cast<uint8_t>((b << 4) | (c >> 2)); break;
      default: out[j] = static_cast<uint8_t>((c << 6) | d); break;
    }
  }
  return static_cast<size_t>(n);
}

void CountLine(std::string_view s, UuDecodeCheck& check) {
  check.PartSize += static_cast<int32_t>(s.size() + 1);
  check.PartSum = SumR(check.PartSum, s.data(), s.size());
  const uint8_t lf = 0x0A;
  check.PartSum = SumR(check.PartSum, &lf, 1);
}

void DecodeDataLine(std::string_view line, platform::BufStream& output, UuDecodeCheck& check) {
  uint8_t bytes[kMaxLineBytes] = {};  // DecodeLine fills the first n; the compiler can't see it
  CountLine(line, check);
  size_t n = DecodeLine(line, bytes);
  output.Write(bytes, n);
  check.FileSum = SumR(check.FileSum, bytes, n);
  check.FileSize += static_cast<int32_t>(n);
}

void StartPart(UuDecodeCheck& check) {
  check.PartSum = 0;
  check.PartSize = 0;
}

}  // namespace

void DecodeSectionFile(const std::string& fileName, platform::BufStream& output,
                       UuDecodeCheck& check, const UuDecodeOptions& options) {
  platform::TextReader reader;
  // A section file of a message fits in one read.
  if (reader.Open(fileName, kReadBuffer) != platform::kDosOk) {
    // Reported through the record, so the caller sees a failed decode.
    check.FileOk = false;
    return;
  }
  bool inData = options.StartInData;
  bool partDone = false, gotBackquote = false, gotSum = false;
  std::string raw;

  while (reader.ReadLine(&raw, kMaxLineRead)) {
    if (raw.empty() || raw.size() > kMaxUuLine) continue;
    std::string_view line = Trim(raw);
    if (line.empty()) continue;

    if (inData && line.front() != '-' && line.front() != '`' && IsDataLine(line)) {
      // Most lines: plain data, which none of the marks below can be.
      DecodeDataLine(line, output, check);
      continue;
    }
    if (!inData && options.TearlineSwitch && line.size() == 61 && line.front() == 'M') {
      // A part posted without its begin line.
      StartPart(check);
      inData = true;
      gotSum = false;
    }

    if (!inData && StartsWith(line, "begin ")) {
      if (partDone) break;  // a second file in the same text
      StartPart(check);
      CountLine(line, check);
      inData = true;
      gotSum = false;
    } else if (!inData && StartsWith(line, "section ")) {
      if (partDone) break;
      inData = true;
    } else if (inData && options.TearlineSwitch && StartsWith(line, "--- ")) {
      inData = false;
      partDone = true;
    } else if (inData && line == "table") {
      inData = false;
      partDone = false;
    } else if (inData && StartsWith(line, "end")) {
      CountLine(line, check);
      inData = false;
      partDone = true;
    } else if (StartsWith(line, "sum -r")) {
      partDone = true;
      gotSum = true;
      if (line.find(" section ") != std::string_view::npos) {
        ReadSumFigures(line, &check.ExpPartSum, &check.ExpPartSize);
        check.PartOk = check.ExpPartSize == check.PartSize;
      }
      if (line.find(" entire ") != std::string_view::npos) {
        ReadSumFigures(line, &check.ExpFileSum, &check.ExpFileSize);
        check.FileOk = check.ExpFileSum == check.FileSum && check.ExpFileSize == check.FileSize;
      }
      inData = false;
    } else if (inData && IsBackquoteLine(line)) {
      CountLine(line, check);
      gotBackquote = true;
    } else if (inData && IsDataLine(line)) {
      DecodeDataLine(line, output, check);
    }
  }

  if (reader.Error() != platform::kDosOk) {
    // Part of the text was never read: nothing vouches for the result.
    check.FileOk = false;
  } else if (gotBackquote && !gotSum) {
    check.FileOk = true;
  }
  reader.Close();
}
