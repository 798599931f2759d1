#include "common/template.h"

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"

namespace {

using Words = std::vector<std::string>;

TemplateMacros Table() {
  TemplateMacros m;
  m.Set('S', "src").Set('d', "dir").Set('E', "");
  return m;
}

TEST(TemplateTest, ExpandRules) {
  const testkit::TextCase<> cases[] = {
      {"%S", "src"},
      {"%s", "src"},             // letters match in either case
      {"%D", "dir"},             // whatever case the table was filled in
      {"-o%d/x", "-odir/x"},     // macros inside a word
      {"%S%D", "srcdir"},
      {"100%%", "100%"},
      {"%%S", "%S"},             // "%%" is text: the S after it stays
      {"%%%S", "%src"},
      {"a%Xb", "ab"},            // an unknown macro goes with its letter
      {"a%Eb", "ab"},            // a known empty value
      {"end%", "end"},           // a '%' with nothing behind it
      {"%", ""},
      {"plain", "plain"},
      {"", ""},
      {"%\x85z", "z"},           // a non-Latin letter is no macro
  };
  const TemplateMacros m = Table();
  for (const auto& c : cases) EXPECT_EQ(ExpandTemplate(c.in, m), c.want) << c.in;
}

TEST(TemplateTest, ValuesAreNeverReadAgain) {
  TemplateMacros m;
  m.Set('S', "%D %% %").Set('D', "no");
  EXPECT_EQ(ExpandTemplate("<%S>", m), "<%D %% %>");
  EXPECT_EQ(ExpandCommandTemplate("x %S", m), (Words{"x", "%D %% %"}));
}

TEST(TemplateTest, SetAgainReplacesTheValue) {
  TemplateMacros m;
  m.Set('S', "one").Set('s', "two");
  EXPECT_EQ(ExpandTemplate("%S", m), "two");
  ASSERT_NE(m.Find('s'), nullptr);
  EXPECT_EQ(*m.Find('s'), "two");
  EXPECT_EQ(m.Find('Q'), nullptr);
}

TEST(TemplateTest, PiecesTellValuesFromText) {
  const std::vector<TemplatePiece> pieces = ExpandTemplatePieces("a%%b%sc%X%E*", Table());
  ASSERT_EQ(pieces.size(), 5u);
  const std::pair<char, const char*> want[] = {
      {0, "a%b"}, {'S', "src"}, {0, "c"}, {'E', ""}, {0, "*"}};
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].letter, want[i].first) << i;
    EXPECT_EQ(pieces[i].text, want[i].second) << i;
  }
}

TEST(TemplateTest, HasMacroReadsAsExpandReads) {
  const testkit::TextCase<bool> cases[] = {
      {"%D", true}, {"x%dy", true}, {"%%D", false}, {"%%%D", true}, {"D", false}, {"%", false},
      {"%S", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplateHasMacro(c.in, 'D'), c.want) << c.in;
  EXPECT_TRUE(TemplateHasMacro("%D", 'd'));
}

TEST(TemplateTest, CommandIsSplitBeforeExpanding) {
  TemplateMacros m;
  m.Set('F', "out file").Set('E', "");
  const testkit::TextCase<Words> cases[] = {
      {"-o %F", {"-o", "out file"}},            // a value with a blank stays one word
      {"\"-o %F\" x", {"-o out file", "x"}},    // a quoted word is one word
      {"a %E %X b", {"a", "b"}},                // words left empty are dropped
      {"\"\" a", {"a"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandCommandTemplate(c.in, m), c.want) << c.in;
}

}  // namespace
