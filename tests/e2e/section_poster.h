// Posts a file as a file splitter does: uuencoded, cut into numbered
// sections, each the body of one message ("section N of file NAME", the
// uu lines, "sum -r/size" lines, "`" and "end" in the last one). Shared by
// the end-to-end tests, the demo and the benchmark, so none of them needs an
// outside uuencoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace poster {

// BSD "sum -r" over bytes, continuing from sum.
inline uint16_t SumR(uint16_t sum, const std::string& bytes) {
  for (unsigned char c : bytes) {
    sum = static_cast<uint16_t>((sum >> 1) | ((sum & 1) << 15));
    sum = static_cast<uint16_t>(sum + c);
  }
  return sum;
}

inline char UuChar(unsigned v) { return v == 0 ? '`' : static_cast<char>((v & 0x3F) + 0x20); }

// The uu data lines of data (45 bytes a line, "`" for zero).
inline std::vector<std::string> UuDataLines(const std::string& data) {
  std::vector<std::string> lines;
  for (size_t off = 0; off < data.size(); off += 45) {
    size_t n = std::min<size_t>(45, data.size() - off);
    std::string line(1, UuChar(static_cast<unsigned>(n)));
    for (size_t i = 0; i < n; i += 3) {
      auto at = [&](size_t k) -> unsigned {
        return off + i + k < data.size() && i + k < n
                   ? static_cast<unsigned char>(data[off + i + k])
                   : 0u;
      };
      unsigned a = at(0), b = at(1), c = at(2);
      line += UuChar(a >> 2);
      line += UuChar(((a << 4) | (b >> 4)) & 0x3F);
      line += UuChar(((b << 2) | (c >> 6)) & 0x3F);
      line += UuChar(c & 0x3F);
    }
    lines.push_back(line);
  }
  return lines;
}

// The section bodies (lines without line ends) of name posted with at most
// linesPerSection of the uu data lines uu (the encoding of data) in each
// section.
inline std::vector<std::vector<std::string>> PostUuLines(const std::string& name,
                                                         const std::vector<std::string>& uu,
                                                         const std::string& data,
                                                         size_t linesPerSection,
                                                         uint32_t fileTime = 0x5F000000) {
  size_t total = std::max<size_t>(1, (uu.size() + linesPerSection - 1) / linesPerSection);
  std::vector<std::vector<std::string>> sections;
  auto sumLine = [](uint16_t sum, size_t size, const char* what) {
    return "sum -r/size " + std::to_string(sum) + "/" + std::to_string(size) + " " + what;
  };
  for (size_t s = 0; s < total; ++s) {
    std::vector<std::string> body;
    body.push_back("section " + std::to_string(s + 1) + " of file " + name +
                   "  < uuencode by the Veldrim test poster >");
    body.push_back("");
    std::vector<std::string> part;  // the lines the section checksum covers
    if (s == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", fileTime);
      body.push_back(std::string("filetime ") + hex);
      part.push_back("begin 644 " + name);
    }
    for (size_t i = s * linesPerSection; i < std::min(uu.size(), (s + 1) * linesPerSection); ++i)
      part.push_back(uu[i]);
    bool last = s + 1 == total;
    if (last) {
      part.push_back("`");
      part.push_back("end");
    }
    uint16_t sum = 0;
    size_t size = 0;
    for (const std::string& line : part) {
      sum = SumR(sum, line + "\n");
      size += line.size() + 1;
      body.push_back(line);
    }
    body.push_back(sumLine(sum, size,
                           s == 0 ? "section (from \"begin\" to last encoded line)"
                                  : "section (from first encoded line to \"end\")"));
    if (last) body.push_back(sumLine(SumR(0, data), data.size(), "entire input file"));
    sections.push_back(body);
  }
  return sections;
}

// The same with our own encoding of data.
inline std::vector<std::vector<std::string>> PostFile(const std::string& name,
                                                      const std::string& data,
                                                      size_t linesPerSection,
                                                      uint32_t fileTime = 0x5F000000) {
  return PostUuLines(name, UuDataLines(data), data, linesPerSection, fileTime);
}

// Bytes that look like a file: deterministic, all byte values.
inline std::string SampleData(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    data[i] = static_cast<char>(x >> 24);
  }
  return data;
}

}  // namespace poster
