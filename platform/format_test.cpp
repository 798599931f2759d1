/*
 * Pins down the formatting rules by a table of patterns and results, then the one difference of
 * FormatNames.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The results are computed while the table is built and compared afterwards in one loop. The rows
// include the less expected cases: a null string prints as empty, a value beyond 32 bits prints
// whole in decimal, and negative hex is 32 bits wide.
TEST(FormatTest, Conversions) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%02d/%02d/%02d", {31, 12, 1998}), "31/12/98"},  // right-justified keeps the last
      {Format("%-3s|", {"abcdef"}), "abc|"},                   // left-justified keeps the first
      {Format("%3s|", {"abcdef"}), "def|"},
      {Format("%-6s|%6s|", {"ab", "cd"}), "ab    |    cd|"},
      {Format("%08x", {0xABCDEF}), "00ABCDEF"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%08x", {-2}), "FFFFFFFE"},
      {Format("%02x.%03x", {0xFF, 0x1A}), "FF.01A"},
      {Format("%d %d", {-42, 0}), "-42 0"},
      {Format("%05d", {-42}), "-0042"},
      {Format("%c%c", {FmtArg::Char('\x01'), FmtArg::Char('Z')}), "\x01Z"},
      {Format("%s|%s", {static_cast<const char*>(nullptr), ""}), "|"},
      {Format("100%% %d", {5}), "100% 5"},
      {Format("%s %s", {"one"}), "one "},  // a missing value prints nothing
      {Format("%d", {4294967296LL}), "4294967296"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The same name is tried with both alignments, because cutting would take a different end of it in
// each.
TEST(FormatTest, NamesArePaddedNeverCut) {
  EXPECT_EQ(FormatNames("%-12s|", {"A_LONG_FILE_NAME.ZIP"}), "A_LONG_FILE_NAME.ZIP|");
  EXPECT_EQ(FormatNames("%12s|", {"A_LONG_FILE_NAME.ZIP"}), "A_LONG_FILE_NAME.ZIP|");
  EXPECT_EQ(FormatNames("%-12s|", {"SHORT.ZIP"}), "SHORT.ZIP   |");
  EXPECT_EQ(FormatNames("%02d", {1998}), "98");  // numbers are still cut
}

}  // namespace
}  // namespace platform
