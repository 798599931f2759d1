/*
 * Checks the table-driven sums against known values, against themselves when a buffer is fed in
 * pieces, and against a plain bit-by-bit loop.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Crc32, StandardCheckValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  // Callers start with FFFFFFFFh and complement at the end.
  EXPECT_EQ(UpdateCrc32(check.data(), check.size(), 0xFFFFFFFFu), ~0xCBF43926u);
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Crc32(fox.data(), fox.size()), 0x414FA339u);
}

TEST(Crc32, PiecewiseEqualsWhole) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  // The tables are already filled at compile time, so building them again must leave the sums as
  // they are.
  BuildCrc32Table();
  uint32_t crc = 0xFFFFFFFFu;
  // Steps of 333 cut 1000 bytes into 333, 333, 333 and 1. As 333 is 41 * 8 + 5, the long pieces go
  // through both the eight-byte loop and the byte loop.
  for (size_t at = 0; at < data.size(); at += 333)
    crc = UpdateCrc32(data.data() + at, std::min<size_t>(333, data.size() - at), crc);
  EXPECT_EQ(~crc, Crc32(data.data(), data.size()));
}

// Eight bytes are folded in at a time: every length and alignment gives
// the bit-by-bit result.
TEST(Crc32, AnyLengthAndAlignmentMatchesBitwise) {
  auto bitwise = [](const uint8_t* p, size_t len, uint32_t crc) {
    for (size_t i = 0; i < len; ++i) {
      crc ^= p[i];
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
  };
  uint8_t data[80];
  // 151 is odd, so no two of the 80 bytes are equal and a mixed-up position shows.
  for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 151 + 17);
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t len = 0; len + offset <= sizeof data; ++len)
      ASSERT_EQ(UpdateCrc32(data + offset, len, 0x12345678u),
                bitwise(data + offset, len, 0x12345678u))
          << offset << " " << len;
}

}  // namespace
