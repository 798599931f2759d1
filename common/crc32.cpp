#include "common/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Table 0 is the classic byte table; table k advances a byte k more steps,
// so eight bytes are folded in with eight independent look-ups.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeTables() {
  Crc32Tables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (size_t k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
  return t;
}

// Filled at compile time, so a program that forgets BuildCrc32Table still
// gets correct sums.
Crc32Tables Tables = MakeTables();

}  // namespace

void BuildCrc32Table() { Tables = MakeTables(); }

uint32_t UpdateCrc32(const void* buf, size_t len, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(buf);
  const auto& t = Tables;
  for (; len >= 8; len -= 8, p += 8) {
    // Bytes are combined one by one, so the result doesn't depend on the
    // host's byte order.
    const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                               uint32_t{p[3]} << 24);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; len > 0; --len, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32(const void* buf, size_t len) {
  return ~UpdateCrc32(buf, len, 0xFFFFFFFFu);
}
