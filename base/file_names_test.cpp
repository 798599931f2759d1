/*
 * Checks the name helpers on literal input. DeviceList and SkipFileList are program-wide, so the
 * test that fills them clears them before and after, to leave nothing behind for other tests.
 */
#include "base/file_names.h"

#include <gtest/gtest.h>

#include "common/settings.h"

namespace {

TEST(FileNames, NamesAndWords) {
  EXPECT_TRUE(ValidFileNameChars(""));
  EXPECT_TRUE(ValidFileNameChars(" !\"#$%&'()-.09@AZ_"));
  for (const char* bad : {"A+B", "A~B", "a", "A/B", "A\\B", "A:B", "A*B", "\x80", "A\x01"})
    EXPECT_FALSE(ValidFileNameChars(bad)) << bad;

  struct {
    const char* in;
    const char* out;
  } dots[] = {{"ARCHIVE.PART1.RAR", "ARCHIVE_PART1.RAR"}, {"NODOT", "NODOT"},
              {".PROFILE", ".PROFILE"}, {"DIR/A.B.C", "A_B.C"}, {"C:X.Y", "X.Y"},
              {"..", "_."}};
  for (const auto& d : dots) EXPECT_EQ(DotsToUnderscores(d.in), d.out) << d.in;

  const std::string text = "AREA:TEST.UUE\rrest";
  EXPECT_EQ(CopyWord(text, 5, 80), "TEST.UUE");
  EXPECT_EQ(CopyWord(text, 5, 4), "TEST");
  // Index 16 is the "s" of "rest", so the text ends long before the limit of 80. The two calls
  // above end at the carriage return and at the limit of 4.
  EXPECT_EQ(CopyWord(text, 16, 80), "st");  // stops at the end of the text
  EXPECT_EQ(CopyWord(text, 40, 80), "");
  EXPECT_EQ(CopyWord("\xA0\xB3 x", 0, 80), "\xA0\xB3");  // CP866 bytes are above blank
}

// Refused are a third character after the "D" digits, a single digit, a non-hex "G", a name
// without a dot, and any first letter but D.
TEST(FileNames, DupeFileNames) {
  struct {
    const char* name;
    bool dupe;
  } cases[] = {{"0001_FOO.D00", true},  {"0001_foo.dff", true},   {"X.D9a", true},
               {"UUE\\0001_FOO.D1F", true}, {"0001_FOO.UUE", false}, {"NOTES.DOC", false},
               {"X.DG0", false},        {"X.D0", false},          {"X.D000", false},
               {"D00", false},          {"X.J00", false},         {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsDupeFileName(c.name), c.dupe) << c.name;
}

TEST(FileNames, DeviceAndSkipNames) {
  DeviceList.clear();
  for (const char* d : {"CON", "LPT", "NUL", "CLOCK$", "PRN", "AUX", "COM"}) DeviceList.Insert(d);
  EXPECT_TRUE(IsDeviceName("COM.ZIP"));
  EXPECT_TRUE(IsDeviceName("NUL"));
  EXPECT_TRUE(IsDeviceName("CLOCK$.A.B"));
  // Only the part before the first dot counts, and it must equal an entry in full.
  EXPECT_FALSE(IsDeviceName("COM1.ZIP"));
  EXPECT_FALSE(IsDeviceName("X.CON"));
  DeviceList.clear();

  SkipFileList.clear();
  // One list entry can hold several masks, separated by commas.
  SkipFileList.Insert("*.EXE,*.COM");
  EXPECT_TRUE(IsSkipFile("VIRUS.EXE"));
  EXPECT_TRUE(IsSkipFile("A.B.COM"));
  EXPECT_FALSE(IsSkipFile("VIRUS.EXE.ZIP"));
  // Without a dot the whole name is the base and the extension is empty, so "*.EXE" doesn't match.
  EXPECT_FALSE(IsSkipFile("EXE"));
  SkipFileList.clear();
}

TEST(FileNames, DeviceNames) {
  TSortedStrings list;
  LoadDeviceNames(list);
  // Seven entries here and seven names found below mean the list holds nothing else.
  EXPECT_EQ(list.size(), 7u);
  for (const char* name : {"AUX", "CLOCK$", "COM", "CON", "LPT", "NUL", "PRN"})
    EXPECT_TRUE(list.Contains(name)) << name;
}

}  // namespace
