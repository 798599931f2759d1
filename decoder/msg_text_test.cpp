/*
 * Runs word splitting through a table and the byte helpers through short samples that hold the
 * bytes they act on.
 */
#include "decoder/msg_text.h"

#include <gtest/gtest.h>

TEST(MsgTextTest, SplitAtWordBoundaryCases) {
  // The cases cover a cut inside a long word, blanks dropped at the cut, a word ending just at
  // width, and an empty text still padded to 7.
  struct Case {
    std::string text;
    size_t width;
    bool pad;
    std::string head, rest;
  } cases[] = {
      {"abcd efgh ijkl", 7, false, "abcd", "efgh ijkl"},
      {std::string(50, 'x'), 40, false, std::string(40, 'x'), std::string(10, 'x')},
      {"abcd efgh", 7, true, "abcd   ", "efgh"},
      {"abcdefg", 7, false, "abcdefg", ""},
      {"abcdefg   hij", 7, false, "abcdefg", "hij"},
      {"ab  cdefghij", 7, false, "ab", "cdefghij"},
      {"", 7, true, "       ", ""},
  };
  for (const Case& c : cases) {
    std::string head, rest;
    SplitAtWordBoundary(c.text, head, rest, c.width, c.pad);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(MsgTextTest, SubstitutionsKeepLengthAndTrimStopsAtText) {
  std::string line(200, 'a');
  line[10] = '\x8D';
  line[20] = '\x93';
  std::string en = CyrillicEnToH(line);
  ASSERT_EQ(en.size(), 200u);
  EXPECT_EQ(en[10], 'H');
  EXPECT_EQ(en[20], '\x93');
  std::string both = CyrillicToLatinLookalikes(line);
  EXPECT_EQ(both[10], 'H');
  EXPECT_EQ(both[20], 'Y');
  // The length 8 is given because the literal holds a zero byte, at which the string would
  // otherwise end.
  EXPECT_EQ(TrimTrailingBlanks(std::string("ab c \t\x01\0", 8)), "ab c");
}
