#include "common/subject.h"

#include <gtest/gtest.h>

#include "common/settings.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

class CleanSubjectTest : public ::testing::Test {
 protected:
  void SetUp() override { testkit::ResetProgramState(); }
  void TearDown() override { testkit::ResetProgramState(); }
};

TEST_F(CleanSubjectTest, Counters) {
  const testkit::TextCase<> cases[] = {
      {"", ""},
      {"Files [1/3]", "Files"},
      {"Pack (part 2 of 5)", "Pack"},
      {"{3/7} nodelist", "nodelist"},
      {"a] b [1/2", "a] b ["},          // bracket rule needs open before close
      {"Pack (part 2 OF 5)", "Pack (part 2 OF 5)"},  // " of " is lower case only
      {"report [draft]", "report [draft]"},
      {"file 1/3 here", "file here"},   // the doubled blank is closed up
      {"file 12/345", "file"},
      {"file 1/ 3x", "file 3x"},        // one character between: as long as the second run
      {"ver 1.2/x", "ver 1.2/x"},
      {"1/abc", "1/abc"},               // no second number: the subject stays
      {"2026/12/31", "/31"},
      {"x 1/2/3/4/5/6/7/8/9", "x /3/4/5/6/7/8/9"},  // only the first counter lines up
  };
  for (const auto& c : cases) EXPECT_EQ(CleanSubject(c.in), c.want) << c.in;
}

TEST_F(CleanSubjectTest, CutNumbersOffKeepsCounters) {
  Settings.CutNumbers = 0;
  EXPECT_EQ(CleanSubject("  Files [1/3] 2/5 "), "Files [1/3] 2/5");
}

TEST_F(CleanSubjectTest, CutWordsInSortedOrderUntilNoneIsLeft) {
  for (const char* w : {"UUE", "PART", "UUENCODED"}) CutWordList.Insert(w);
  // "PART" sorts first, then "UUE" (which also eats the start of
  // "uuencoded"); every occurrence goes, in any case.
  EXPECT_EQ(CleanSubject("Part one uuencoded part two UUE"), "one ncoded  two");
  EXPECT_EQ(CleanSubject("PaRtPaRt"), "");
}

TEST_F(CleanSubjectTest, EmptyCutWordIsIgnored) {
  CutWordList.Insert("");
  CutWordList.Insert("X");
  EXPECT_EQ(CleanSubject("aXb"), "ab");
}

}  // namespace
