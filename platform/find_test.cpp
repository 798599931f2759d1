/*
 * Checks mask matching by table, then runs DirSearch against real files to see which entries it
 * returns and what they carry. The searches go through the current Env, so they cover the host's
 * FindFiles as well as the stepping in DirSearch.
 */
#include "platform/find.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/testkit/testkit.h"

namespace platform {
namespace {

// The rows cover the edges of the rules: '?' matching nothing at the end of a field, '*' ending
// its field so that the X in "F*X" is ignored, and a mask without a dot refusing names that have
// an extension.
TEST(WildcardMatchTest, DosRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.J??", "FOO.j00", true},   {"*.J??", "FOO.J", true},       {"*.J??", "PHOTO.JPG", true},
      {"*.J??", "FOO.J000", false}, {"*.J??", "FOO", false},        {"*.*", "README", true},
      {"*.*", "A.B.C", true},       {"*.su?", "X.SU0", true},       {"*.su?", "X.SUNDAY", false},
      {"*.su?", "X.SU", true},      {"*", "README", true},          {"*", "README.TXT", false},
      {"README", "readme", true},   {"READ?E", "README", true},     {"READ?", "READ", true},
      {"?EAD", "EAD", false},       {"F*X.TXT", "FOO.TXT", true},   {"*.", "NOEXT", true},
      {"*.", "A.TXT", false},       {"NAME.J*", "NAME.J0F", true},  {"NAME.J*", "NAMEX.J0F", false},
      {"*.*", ".hidden", true},     {"\xa0*.*", "\x80\x81.TXT", true},  // Cyrillic, any case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

// Sets up one entry for each case the attribute filter tells apart: plain files, a dot file
// (hidden), a file without write bits (read-only) and a directory whose name looks like a file's.
class DirSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::WriteFile(dir_ / "beta.TXT", "12345");
    testkit::WriteFile(dir_ / "Alpha.txt", "1");
    testkit::WriteFile(dir_ / ".dot.txt", "");
    testkit::WriteFile(dir_ / "ro.txt", "");
    chmod((dir_ / "ro.txt").c_str(), 0444);
    std::filesystem::create_directory(dir_ / "Sub.txt");
  }
  // Collects the names in the order the search gives them, so the expectations below check the
  // sorting too.
  std::vector<std::string> Names(const std::string& mask, uint8_t attr) {
    std::vector<std::string> names;
    DirSearch s;
    for (int rc = s.First(dir_.path() + mask, attr); rc == kDosOk; rc = s.Next())
      names.push_back(s.Entry().name);
    return names;
  }
  testkit::TempDir dir_;
};

TEST_F(DirSearchTest, AttributesSelectEntriesAsOnDos) {
  using V = std::vector<std::string>;
  // Read-only files turn up without being asked for; the hidden file and the directory do not.
  EXPECT_EQ(Names("*.TXT", 0), (V{"ALPHA.TXT", "BETA.TXT", "RO.TXT"}));
  EXPECT_EQ(Names("*.txt", kAttrArchive | kAttrReadOnly), (V{"ALPHA.TXT", "BETA.TXT", "RO.TXT"}));
  EXPECT_EQ(Names("*.*", kAttrDirectory), (V{"ALPHA.TXT", "BETA.TXT", "RO.TXT", "SUB.TXT"}));
  // With all attributes asked for the dot file appears, first because '.' sorts before the
  // letters.
  EXPECT_EQ(Names("*.*", kAttrAnyFile),
            (V{".DOT.TXT", "ALPHA.TXT", "BETA.TXT", "RO.TXT", "SUB.TXT"}));  // never "." or ".."
}

TEST_F(DirSearchTest, EntriesCarryRealNameSizeAttrAndTime) {
  // File times are converted through local time, so the zone is fixed to make the expected hour
  // hold on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  // UTIME_OMIT leaves the access time alone; the second element sets the modification time, which
  // the search reports.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 0}};  // 2023-11-14 22:13:21 UTC
  utimensat(AT_FDCWD, (dir_ / "beta.TXT").c_str(), times, 0);
  DirSearch s;
  ASSERT_EQ(s.First(dir_ / "BETA.*", kAttrAnyFile), kDosOk);
  EXPECT_EQ(s.Entry().realName, "beta.TXT");
  EXPECT_EQ(s.Entry().size, 5u);
  EXPECT_EQ(s.Entry().attr, kAttrArchive);
  DateTime t = UnpackDosTime(s.Entry().time);
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.hour, 22);
  EXPECT_EQ(t.second, 20);  // two-second steps
  EXPECT_EQ(s.Next(), kDosNoMoreFiles);

  // The name is given in another case than on disk, and realName must still be the spelling on
  // disk.
  ASSERT_EQ(s.First(dir_ / "RO.TXT", 0), kDosOk);  // a plain name: looked up, not listed
  EXPECT_EQ(s.Entry().realName, "ro.txt");
  EXPECT_EQ(s.Entry().attr, kAttrArchive | kAttrReadOnly);
  // A hidden entry has to be asked for even when it is named in full.
  ASSERT_EQ(s.First(dir_ / ".dot.txt", kAttrHidden), kDosOk);
  EXPECT_EQ(s.Entry().attr, kAttrArchive | kAttrHidden);
}

TEST_F(DirSearchTest, NothingFound) {
  DirSearch s;
  // The error depends on the form of the mask: a wildcard that matches nothing means no more
  // files, while a plain name means file not found.
  EXPECT_EQ(s.First(dir_ / "*.ZIP", kAttrAnyFile), kDosNoMoreFiles);
  EXPECT_EQ(s.Entry().name, "");
  EXPECT_EQ(s.First(dir_ / "none.txt", kAttrAnyFile), kDosFileNotFound);
  EXPECT_EQ(s.First(dir_ / "Sub.txt", 0), kDosFileNotFound);  // a directory, not asked for
  EXPECT_EQ(s.First(dir_ / "nodir/*.*", kAttrAnyFile), kDosPathNotFound);
}

}  // namespace
}  // namespace platform
