/*
 * Checks the string routines against tables of inputs and expected results, chosen mostly at the
 * edges: empty text, range limits, separators at either end, bytes above 7Fh. Most checks print
 * their input on failure, which identifies the row. The UniqueFileName tests work on files in
 * temporary directories, except for one that installs an environment in which each search
 * succeeds.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/env_wrapper.h"
#include "tests/testkit/testkit.h"

namespace {

// One path and the two parts expected from it. The separator between them belongs to neither part,
// except at a root or after a drive, where dir keeps it.
struct PathCase {
  const char* path;
  const char* dir;
  const char* name;
};

TEST(PathParts, DirPartAndFileNamePart) {
  const PathCase cases[] = {
      {"C:\\NAME.EXT", "C:\\", "NAME.EXT"},
      {"C:\\DL\\NAME", "C:\\DL", "NAME"},
      {"\\NAME", "\\", "NAME"},
      {"C:NAME", "C:", "NAME"},
      {"NAME", "", "NAME"},
      {"/srv/fido.dl/NAME", "/srv/fido.dl", "NAME"},
      {"/NAME", "/", "NAME"},
      {"C:/NAME", "C:/", "NAME"},
      {"/srv/in/", "/srv/in", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirPart(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
  }
}

TEST(PathParts, FileNamePartKeepsLongNames) {
  // Far longer than a DOS 8.3 name, and expected back uncut.
  std::string name(100, 'n');
  EXPECT_EQ(FileNamePart("/srv/" + name), name);
}

TEST(PathParts, Extensions) {
  // has and ext are separate because "NAME." has a dot to find but an empty extension behind it.
  // with000 is the name after its extension is set to 000.
  struct Case {
    const char* name;
    bool has;
    const char* ext;
    const char* with000;
  };
  const Case cases[] = {
      {"ARCHIVE.TAR.GZ", true, "GZ", "ARCHIVE.TAR.000"},
      {"NAME.ZIPPED", true, "ZIP", "NAME.000"},
      {"NAME", false, "", "NAME.000"},
      {"NAME.", true, "", "NAME.000"},
      {"DIR.D\\NAME", false, "", "DIR.D\\NAME.000"},
      {"/srv/fido.dl/NAME", false, "", "/srv/fido.dl/NAME.000"},
      {"/srv/fido.dl/NAME.ZIP", true, "ZIP", "/srv/fido.dl/NAME.000"},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(FindExtension(c.name, &pos), c.has) << c.name;
    EXPECT_EQ(GetExtension(c.name), c.ext) << c.name;
    EXPECT_EQ(SetExtension(c.name, "000"), c.with000) << c.name;
  }
}

TEST(PathParts, EnsureBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"C:", "C:"},
      {"C:\\DL", "C:\\DL\\"},
      {"C:\\DL\\", "C:\\DL\\"},
      {"DL", "DL\\"},
      {"/srv/in", "/srv/in/"},
      {"/srv/in/", "/srv/in/"},
      {"C:\\a/b", "C:\\a/b\\"},  // mixed: the DOS separator
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EnsureBackslash(in), out) << in;
}

TEST(Numbers, TextToLong) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;  // the number, or the failing position
  };
  // Each 32-bit limit stands beside the first value past it. Those fail on their last digit, at
  // position 10, or 11 where the sign counts as a character. Trailing blanks are accepted, a
  // leading one is not.
  const Case cases[] = {
      {"12 ", true, 12},       {"1X", false, 2},          {"+7", true, 7},
      {"-2147483648", true, INT32_MIN},                  {"2147483647", true, INT32_MAX},
      {"2147483648", false, 10}, {"-2147483649", false, 11}, {"", false, 1},
      {"-", false, 2},          {" 5", false, 1},         {"007", true, 7},
  };
  for (const auto& c : cases) {
    // No row expects -99, so a call that leaves the value unwritten shows up.
    int32_t v = -99;
    EXPECT_EQ(TextToLong(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(Numbers, SmallFormatters) {
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xFE), "FE");
  EXPECT_EQ(LongToText(-305), "-305");
  // The one value whose magnitude does not fit in 32 signed bits.
  EXPECT_EQ(LongToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', 400).size(), 255u);
  EXPECT_EQ(PadLeft("7", '0', 3), "007");
  EXPECT_EQ(PadLeft("1234", '0', 3), "1234");
}

TEST(Text, TrimBlanksKeepsHighBytes) {
  EXPECT_EQ(TrimBlanks("\t\x01 ab c \r\n"), "ab c");
  // Code page 866 letters are above 7Fh: they are not blanks.
  EXPECT_EQ(TrimBlanks("\xE0x\xA0"), "\xE0x\xA0");
  EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Text, GetWord) {
  // Blanks at both ends and a doubled comma: none of them may count as a word, so the fourth is
  // empty.
  const std::string s = "  one,,two three ";
  EXPECT_EQ(GetWord(1, s, " ,"), "one");
  EXPECT_EQ(GetWord(2, s, " ,"), "two");
  EXPECT_EQ(GetWord(3, s, " ,"), "three");
  EXPECT_EQ(GetWord(4, s, " ,"), "");
  EXPECT_EQ(GetWord(0, s, " ,"), "");
  EXPECT_EQ(GetWord(1, "", " "), "");
}

TEST(Text, CaseRules) {
  // Upper case is code page 866; lower case is the code page 437 rule.
  EXPECT_EQ(UpperStr("az\xA0\xAF\xE0\xEF\xF1\x80"), "AZ\x80\x8F\x90\x9F\xF1\x80");
  EXPECT_EQ(LowerStr("AZ\x80\x8E\x8F\x90\x92\x99\x9A\xA5"), "az\x87\x84\x86\x82\x91\x94\x81\xA4");
  // Bytes without a lower-case rule stay: 0x81 and 0x91 are themselves results of the folding,
  // 0xE0 and 0x9F are letters only in code page 866.
  EXPECT_EQ(LowerStr("\x81\x91\xE0\x9F"), "\x81\x91\xE0\x9F");
}

TEST(Text, TabsToSpaces) {
  EXPECT_EQ(TabsToSpaces("a\tb", 8), "a       b");
  // Text that already ends on a stop moves on a full eight columns.
  EXPECT_EQ(TabsToSpaces("12345678\tx", 8), "12345678        x");
  EXPECT_EQ(TabsToSpaces("\t", 4), "    ");
  EXPECT_EQ(TabsToSpaces("a\tb", 0), "");
  EXPECT_EQ(TabsToSpaces(std::string(300, 'x'), 8).size(), 255u);
  // A stop at 248 fits, one at 256 ends the text.
  EXPECT_EQ(TabsToSpaces(std::string(241, 'x') + "\ty", 8), std::string(241, 'x') + "       y");
  // The tab ends the result, so the "y" behind it is lost as well.
  EXPECT_EQ(TabsToSpaces(std::string(250, 'x') + "\ty", 8), std::string(250, 'x'));
}

// Every name is taken: the search reports a match for any mask.
class FullDirEnv : public platform::EnvWrapper {
 public:
  FullDirEnv() : EnvWrapper(platform::HostEnv()) {}
  // Answers with one plain file named after the mask, and ignores the attribute argument. Clearing
  // out first keeps entries of an earlier search from showing through.
  int FindFiles(const std::string& mask, uint8_t, std::vector<platform::FindEntry>* out) override {
    out->clear();
    out->push_back({UpperStr(FileNamePart(mask)), FileNamePart(mask), platform::kAttrArchive});
    return platform::kDosOk;
  }
};

TEST(UniqueFileName, PicksFirstFreeCounter) {
  struct Case {
    std::vector<std::string> present;
    const char* asked;
    const char* expected;
  };
  // The row that fills 000 to 009 shows that the counter is hexadecimal: 00A follows, not 010.
  const Case cases[] = {
      {{}, "NAME.ZIP", "NAME.ZIP"},
      {{"NAME.ZIP"}, "NAME.ZIP", "NAME.000"},
      {{"NAME.ZIP", "NAME.000"}, "NAME.ZIP", "NAME.001"},
      {{"NAME.ZIP", "NAME.000", "NAME.001", "NAME.002", "NAME.003", "NAME.004", "NAME.005",
        "NAME.006", "NAME.007", "NAME.008", "NAME.009"},
       "NAME.ZIP", "NAME.00A"},
      {{"README"}, "README", "README.000"},
  };
  for (const auto& c : cases) {
    // A new directory for each row, so that files of one row do not take names in the next.
    testkit::TempDir dir;
    for (const auto& name : c.present) testkit::WriteFile(dir / name, "x");
    EXPECT_EQ(UniqueFileName(dir / c.asked), c.expected) << c.asked;
  }
}

TEST(UniqueFileName, ADirectoryIsNoFile) {
  testkit::TempDir dir;
  // The file inside serves to bring SUB.DIR into being as a directory.
  testkit::WriteFile(dir / "SUB.DIR/x", "x");
  EXPECT_EQ(UniqueFileName(dir / "SUB.DIR"), "SUB.DIR");
}

TEST(UniqueFileName, FailsWhenEveryCounterIsTaken) {
  FullDirEnv env;
  platform::Env* previous = platform::SetEnv(&env);
  // EXPECT and not ASSERT: a failure must not skip the restore below, or the global environment
  // would keep pointing at a local object that is gone.
  EXPECT_EQ(UniqueFileName("/srv/NAME.ZIP"), "");
  platform::SetEnv(previous);
}

TEST(Hex, WordAndLong) {
  EXPECT_EQ(WordToHex(0), "0000");
  EXPECT_EQ(WordToHex(0xBEEF), "BEEF");
  // 305419896 is 0x12345678, so swapped halves or digits would be seen.
  EXPECT_EQ(LongToHex(305419896), "12345678");
  EXPECT_EQ(LongToHex(4294967295u), "FFFFFFFF");
  EXPECT_EQ(LongToHex(0xA), "0000000A");
}

TEST(RealToText, RoundsHalvesAwayFromZeroAndPads) {
  // The halves in this table (2.5, 0.125, 1.25, 0.75) are exact in binary, so these rows test the
  // rounding rule and not representation error.
  struct {
    double value;
    int width, decimals;
    const char* expected;
  } cases[] = {
      {2.5, 1, 0, "3"},          // printf would give "2"
      {-2.5, 1, 0, "-3"},
      {0.125, 1, 2, "0.13"},     // printf would give "0.12"
      {1.25, 6, 1, "   1.3"},
      {123.456, 1, 1, "123.5"},
      {0.04, 1, 1, "0.0"},
      {12345.6, 3, 0, "12346"},  // never cut to the width
      {-0.75, 6, 1, "  -0.8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RealToText(c.value, c.width, c.decimals), c.expected) << c.value;
}

// IsHexDigit is checked from the same table: '0' has the value 0 and must still count as a digit.
TEST(Numbers, HexDigits) {
  // The neighbours of each range, and a CP866 letter.
  const std::pair<char, int> cases[] = {{'0', 0},   {'9', 9},   {'A', 10}, {'F', 15}, {'a', 10},
                                        {'f', 15},  {'/', -1},  {':', -1}, {'@', -1}, {'G', -1},
                                        {'`', -1},  {'g', -1},  {'\xA0', -1}, {'\0', -1}};
  for (const auto& [c, value] : cases) {
    EXPECT_EQ(HexDigitValue(c), value) << c;
    EXPECT_EQ(IsHexDigit(c), value >= 0) << c;
  }
}

}  // namespace
