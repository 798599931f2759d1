#include "common/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Filled at compile time, so a program that forgets BuildCrc32Table still
// gets correct sums.
std::array<uint32_t, 256> Crc32Table = MakeTable();

}  // namespace

void BuildCrc32Table() { Crc32Table = MakeTable(); }

uint32_t UpdateCrc32(const void* buf, size_t len, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(buf);
  for (size_t i = 0; i < len; ++i) crc = Crc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32(const void* buf, size_t len) {
  return ~UpdateCrc32(buf, len, 0xFFFFFFFFu);
}
