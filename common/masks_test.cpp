#include "common/masks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/settings.h"

namespace {

TEST(ExpandStar, StarAndRestBecomeQuestionMarksWithinWidth) {
  std::string f = "AB*C";
  ExpandStar(f, 8);
  EXPECT_EQ(f, "AB??????");
  f = "ABC";
  ExpandStar(f, 8);
  EXPECT_EQ(f, std::string("ABC\0\0\0\0\0", 8));
  f = "ABCDEFGH*";  // the star lies outside the width
  ExpandStar(f, 8);
  EXPECT_EQ(f, "ABCDEFGH");
}

struct Match83Case {
  const char* name;
  const char* ext;
  const char* mask;
  bool expected;
};

TEST(Match83, Table) {
  const Match83Case cases[] = {
      {"README", "", "*", true},
      {"README", "TXT", "*", false},  // '*' alone: no extension
      {"FILE", "ZIP", "*.Z*", true},
      {"ANY", "", "*.*", true},
      {"A", "", "A?", true},  // '?' also matches the empty tail
      {"AB", "", "A?", true},
      {"ABC", "", "A?", false},
      {"ABCDEF", "ZIP", "ABC*.ZIP", true},
      {"XYZ", "", "*ABC", true},  // everything after the '*' is lost
      {"XYZ", "TXT", "*ABC", false},
      {"readme", "txt", "*.TXT", false},  // case-sensitive
      {"FILE", ".ZIP", "*.ZIP", true},    // a leading dot of the extension is ignored
      {"LONGNAME1", "ZIP", "LONGNAME.ZIP", true},  // both cut to 8
      {"X", "ZIPX", "*.ZIP", true},                // extension cut to 3
      {"X", "ZI", "*.ZIP", false},
      {"X", "ARJ", "X.", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Match83(c.name, c.ext, c.mask), c.expected)
        << c.name << "." << c.ext << " vs " << c.mask;
}

TEST(MatchMaskList, PlainNegatedAndSeparators) {
  const Match83Case cases[] = {
      {"X", "ARJ", "*.ZIP, *.ARJ", true},
      {"X", "RAR", "*.ZIP, *.ARJ", false},
      {"X", "ZIP", "!*.ZIP", false},
      {"X", "ARJ", "!*.ZIP", true},
      {"X", "ZIP", "*.ZIP !*.ZIP", true},  // either word may count
      {"X", "ARJ", "*.ZIP,,  *.ARJ", true},
      {"X", "ZIP", "!", false},  // an empty word after the '!' is skipped
      {"X", "ZIP", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchMaskList(c.name, c.ext, c.mask), c.expected)
        << c.name << "." << c.ext << " vs " << c.mask;
}

struct TextCase {
  const char* text;
  const char* mask;
  bool expected;
};

TEST(TextMatches, Table) {
  const TextCase cases[] = {
      {"FIDO.UUE", "*.UUE", true},   {"FIDO.UUE", "FIDO*", true},
      {"FIDO.UUE", "*ID*", true},    {"FIDO.UUE", " fido.uue ", false},
      {"FIDO.UUE", " FIDO.UUE ", true},  // blanks are trimmed
      {"ANY", "*", true},            {"ANY", "**", false},
      {"FIDO", "FIDO.UUE*", false},  // shorter than the mask
      {"UUE", "*.UUE", false},       {"FIDO.UUE", "FIDO", false},
      {"X.UUE", "*UUE*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextMatches(c.text, c.mask), c.expected) << c.text << " vs '" << c.mask << "'";
}

TEST(TextMatchesList, NegationAndWordLimit) {
  const TextCase cases[] = {
      {"BX", "A*,!B*", false},
      {"CX", "A*,!B*", true},
      {"AX", "A*,!B*", true},
      {"BX", "A*, B*", true},    // the blank belongs to the word and is trimmed
      {"BX", "A*, !B*", false},  // so is this '!': not a negation
      {"BX", "A*,,B*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextMatchesList(c.text, c.mask), c.expected) << c.text << " vs '" << c.mask << "'";

  std::string twenty;
  for (int i = 0; i < 19; ++i) twenty += "Q" + std::to_string(i) + ",";
  EXPECT_TRUE(TextMatchesList("BX", twenty + "BX"));          // the 20th word counts
  EXPECT_FALSE(TextMatchesList("BX", twenty + "Q99,BX"));     // the 21st is not looked at
}

TEST(TextInMaskLists, AnyItemMatches) {
  TSortedStrings list;
  EXPECT_FALSE(TextInMaskLists(list, "X"));
  list.Insert("A*");
  list.Insert("C*,D*");
  EXPECT_TRUE(TextInMaskLists(list, "DX"));
  EXPECT_FALSE(TextInMaskLists(list, "ZZ"));
}

TEST(AddressMatches, WildcardParts) {
  EXPECT_TRUE(AddressMatches(2, 5020, 1, 0, 2, -1, -1, -1));
  EXPECT_FALSE(AddressMatches(2, 5020, 1, 1, 2, 5020, 1, 0));
  EXPECT_FALSE(AddressMatches(1, 5020, 1, 0, 2, -1, -1, -1));
}

TEST(AddressInList, FirstMatchingItemDecides) {
  TSortedStrings list;
  EXPECT_FALSE(AddressInList(list, 2, 5020, 1, 0));
  list.Insert("2:*/*");
  EXPECT_TRUE(AddressInList(list, 2, 5020, 1, 0));
  EXPECT_FALSE(AddressInList(list, 2, 5020, 1, 3));  // a missing point is point 0
  list.Insert("!2:5020/1");  // sorts before the digits, so it is met first
  EXPECT_FALSE(AddressInList(list, 2, 5020, 1, 0));
  EXPECT_TRUE(AddressInList(list, 2, 5020, 2, 0));
  list.Insert("2:5020/1.*");
  EXPECT_TRUE(AddressInList(list, FidoAddress{2, 5020, 1, 7}));
}

TEST(BufferPos, Table) {
  EXPECT_EQ(BufferPos("abc", 3, "abc"), 0);
  EXPECT_EQ(BufferPos("abc", 2, "abc"), kNoPos);  // must lie wholly within BufLen
  EXPECT_EQ(BufferPos("abc", 3, ""), kNoPos);
  EXPECT_EQ(BufferPos("aab", 3, "ab"), 1);  // a first-byte hit that fails, then a match
  EXPECT_EQ(BufferPos("xxab", 4, "ab"), 2);  // the last candidate
  EXPECT_EQ(BufferPos("xxab", 3, "ab"), kNoPos);
  EXPECT_EQ(BufferPos(std::string("\0\0ab\0", 5).data(), 5, "ab"), 2);
  EXPECT_EQ(BufferPos("xabc", 4, "ABC"), kNoPos);  // exact bytes

  EXPECT_EQ(BufferPosUpper("xabc", 4, "ABC"), 1);
  EXPECT_EQ(BufferPosUpper("xaBc", 4, "abC"), 1);
  EXPECT_EQ(BufferPosUpper("xxab", 4, "AB"), 2);
  // CP866: a0h a1h are the lower case of 80h 81h.
  EXPECT_EQ(BufferPosUpper("x\xA0\xA1", 3, "\x80\x81"), 1);
  EXPECT_EQ(BufferPosUpper("abc", 2, "ABC"), kNoPos);
}

TEST(ListLookups, SubstringExactAndResultRules) {
  TSortedStrings list;
  list.Insert("");  // an empty item occurs nowhere
  EXPECT_FALSE(ListHasSubstring(list, "ANY"));
  list.Insert("WAREZ");
  EXPECT_TRUE(ListHasSubstring(list, "FREE WAREZ HERE"));
  EXPECT_FALSE(ListHasSubstring(list, "free warez"));
  EXPECT_TRUE(ListHasExact(list, "WAREZ"));
  EXPECT_FALSE(ListHasExact(list, "WAREZ!"));

  ResultDirList.clear();
  auto rule = [](const char* mask, uint8_t remove) {
    auto r = std::make_unique<TResultRule>();
    r->AreaMask = mask;
    r->RemoveMsg = remove;
    ResultDirList.push_back(std::move(r));
  };
  rule("PICS.*", 0);
  rule("*.UUE,PICS.BIN", 1);
  EXPECT_FALSE(AreaHasResultR("OTHER"));
  EXPECT_TRUE(AreaHasResultR("A.UUE"));
  EXPECT_FALSE(AreaHasResultR("PICS.UUE"));  // the first matching rule decides
  EXPECT_FALSE(AreaHasResultR("PICS.BIN"));
  ResultDirList.clear();
}

}  // namespace
