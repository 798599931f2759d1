// Test helper: lays out stored index bytes item by item, as an independent
// statement of the stream form for golden comparisons. The form is
// described for other tools in docs/uue-base.md.
#pragma once

#include <cstdint>
#include <string>

class GoldenBytes {
 public:
  GoldenBytes& L(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  GoldenBytes& W(uint16_t v) {
    b_.push_back(static_cast<char>(v & 0xFF));
    b_.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  GoldenBytes& B(uint8_t v) {
    b_.push_back(static_cast<char>(v));
    return *this;
  }
  GoldenBytes& S(const std::string& s) {
    b_.push_back(static_cast<char>(s.size()));
    b_ += s;
    return *this;
  }
  GoldenBytes& Zeros(size_t n) {
    b_.append(n, '\0');
    return *this;
  }
  // A section record without dupes (D = 0) or with the given count to follow.
  GoldenBytes& Section(const std::string& name, uint32_t no, uint32_t time, uint32_t sum,
                       uint32_t size, uint32_t dupes = 0) {
    return S(name).L(no).L(time).L(sum).L(size).Zeros(28).L(dupes);
  }
  const std::string& str() const { return b_; }

 private:
  std::string b_;
};
