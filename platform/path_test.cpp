/*
 * Tests look-up, expansion, display and option parsing of paths on a small real directory tree,
 * set up before each test. Paths are given with changed case and separators, and the results are
 * compared with the names and contents on disk. The file system must tell case apart, since the
 * tree holds two names that differ only in case.
 */
#include "platform/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/find.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Srv/Fido/InBound");
    testkit::WriteFile(dir_ / "Srv/Fido/InBound/Mail.PKT", "pkt");
    testkit::WriteFile(dir_ / "Srv/Fido/InBound/mail.pkt", "other");  // a case variant
    testkit::WriteFile(dir_ / "Srv/Fido/uu_base.J00", "idx");
  }
  // ASSERT macros need a function that returns void, so a failed read is only recorded here and
  // the test goes on.
  std::string Read(const std::string& dosPath) {
    std::string s;
    EXPECT_EQ(ReadWholeFile(dosPath, &s), kDosOk) << dosPath;
    return s;
  }
  testkit::TempDir dir_;
};

TEST_F(PathTest, LookUpIgnoresCaseComponentByComponent) {
  // For "MAIL.PKT" neither variant on disk is an exact match, so the first in byte order is
  // expected: 'M' is 77 and 'm' is 109.
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"Srv/Fido/InBound", "Srv/Fido/InBound"},
      {"SRV\\FIDO\\INBOUND\\", "Srv/Fido/InBound/"},  // still names a directory
      {"srv/fido\\inbound/MAIL.PKT", "Srv/Fido/InBound/Mail.PKT"},  // first in byte order
      {"Srv/Fido/InBound/mail.pkt", "Srv/Fido/InBound/mail.pkt"},   // exact match first
      {"srv/FIDO/UU_BASE.j00", "Srv/Fido/uu_base.J00"},
      {"srv/fido/./inbound/New.Pkt", "Srv/Fido/InBound/New.Pkt"},   // missing: as spelled
      {"srv/none/x/Y", "Srv/none/x/Y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveHostPath(dir_.path() + c.dos), dir_.path() + c.host) << c.dos;
  }
  // The content, not just the name, shows which of the two variants was opened.
  EXPECT_EQ(Read(dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT"), "pkt");
  EXPECT_TRUE(DirectoryExists(dir_.path() + "srv\\fido"));
  EXPECT_TRUE(FileExists(dir_.path() + "SRV/FIDO/UU_BASE.J00"));
  EXPECT_FALSE(FileExists(dir_.path() + "SRV/FIDO"));
}

TEST_F(PathTest, RelativePathsAndDrivesResolveToHostPaths) {
  // The current directory belongs to the whole process, so it is saved here and restored below for
  // the tests that follow.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(GetEnv()->ChangeDir(dir_.path() + "SRV\\FIDO"), kDosOk);
  // Spelled as on disk and ending in a slash, which ExpandPath relies on when it puts a relative
  // path straight behind it.
  EXPECT_EQ(GetEnv()->CurrentDir(), dir_.path() + "Srv/Fido/");
  EXPECT_EQ(ResolveHostPath("INBOUND\\MAIL.PKT"), dir_.path() + "Srv/Fido/InBound/Mail.PKT");
  // ".." removes "inbound\", "." is dropped and "x\" keeps its backslash; x need not exist.
  EXPECT_EQ(ExpandPath("inbound\\..\\x\\.\\y.txt"), dir_.path() + "Srv/Fido/x\\y.txt");
  // Shown to the sysop: spelled as on disk, relative where it was given so.
  EXPECT_EQ(ShownPath("INBOUND\\MAIL.PKT"), "InBound/Mail.PKT");
  EXPECT_EQ(ShownPath("inbound\\"), "InBound/");
  EXPECT_EQ(ShownPath(dir_.path() + "SRV/FIDO/UU_BASE.J00"), dir_.path() + "Srv/Fido/uu_base.J00");
  // The missing last name keeps its case while the directories above it are corrected.
  EXPECT_EQ(ShownPath(dir_.path() + "SRV/FIDO/NEW.PKT"), dir_.path() + "Srv/Fido/NEW.PKT");
  ASSERT_EQ(chdir(old), 0);

  setenv("VELDRIM_DRIVE_Q", (dir_.path() + "Srv").c_str(), 1);
  EXPECT_EQ(ResolveHostPath("q:\\fido\\UU_BASE.J00"), dir_.path() + "Srv/Fido/uu_base.J00");
  // Without a separator after the colon the path still starts at the mapped directory.
  EXPECT_EQ(Read("Q:FIDO/uu_base.j00"), "idx");
  // The mapping is read from the environment at each look-up, so the drive is gone at once.
  unsetenv("VELDRIM_DRIVE_Q");
  std::string s;
  EXPECT_EQ(ReadWholeFile("Q:\\FIDO\\UU_BASE.J00", &s), kDosPathNotFound);
  EXPECT_FALSE(DirectoryExists("Q:\\"));
  // An unmapped drive has no host path, so the text comes back as it was given.
  EXPECT_EQ(ShownPath("Q:\\FIDO\\UU_BASE.J00"), "Q:\\FIDO\\UU_BASE.J00");
}

TEST_F(PathTest, CreationReusesAnExistingCaseVariant) {
  std::string base = dir_.path() + "SRV/FIDO/";
  // Must replace the content of uu_base.J00 and not add a second file beside it.
  ASSERT_EQ(WriteFileAtomic(base + "UU_BASE.j00", "new"), kDosOk);
  ASSERT_EQ(WriteFileAtomic(base + "Fresh.Txt", "x"), kDosOk);
  ASSERT_EQ(GetEnv()->MakeDir(base + "Out"), kDosOk);
  // The host would accept "OUT" next to "Out"; the Env has to refuse it as DOS would.
  EXPECT_EQ(GetEnv()->MakeDir(base + "OUT"), kDosAccessDenied);
  std::unique_ptr<File> f;
  EXPECT_EQ(GetEnv()->Open(base + "FRESH.TXT", OpenMode::kCreateNew, &f), kDosFileExists);
  // A further entry here would mean that some call created a case variant instead of finding the
  // existing one.
  EXPECT_EQ(testkit::ListDir(dir_ / "Srv/Fido"),
            (std::vector<std::string>{"Fresh.Txt", "InBound", "Out", "uu_base.J00"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "Srv/Fido/uu_base.J00"), "new");
}

// The look-up cache must follow changes made behind our back as well as our own.
TEST_F(PathTest, LookUpFollowsChangesFromOutside) {
  std::string dos = dir_.path() + "SRV/FIDO/LATE.TXT";
  EXPECT_FALSE(FileExists(dos));  // lists and caches the directory
  testkit::WriteFile(dir_ / "Srv/Fido/late.txt", "1");
  EXPECT_TRUE(FileExists(dos));
  fs::remove(dir_ / "Srv/Fido/late.txt");
  EXPECT_FALSE(FileExists(dos));

  ASSERT_EQ(WriteFileAtomic(dir_.path() + "SRV/FIDO/Mine.txt", "m"), kDosOk);
  // The source is named in another case, so the rename has to find "Mine.txt" first, and the old
  // name must not be found afterwards.
  ASSERT_EQ(GetEnv()->Rename(dir_.path() + "SRV/FIDO/MINE.TXT", dir_.path() + "SRV/FIDO/Ours.txt"),
            kDosOk);
  EXPECT_FALSE(FileExists(dir_.path() + "SRV/FIDO/MINE.TXT"));
  EXPECT_EQ(Read(dir_.path() + "SRV/FIDO/OURS.TXT"), "m");
  ASSERT_EQ(GetEnv()->Erase(dir_.path() + "srv/fido/OURS.txt"), kDosOk);
  EXPECT_FALSE(FileExists(dir_.path() + "SRV/FIDO/OURS.TXT"));

  // A directory found by case is remembered only until an exact spelling
  // could appear on the way.
  EXPECT_EQ(ResolveHostPath(dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT"),
            dir_.path() + "Srv/Fido/InBound/Mail.PKT");
  // The exact spelling now wins although it holds no INBOUND; the rest of the path is missing
  // there and stays as spelled.
  fs::create_directories(dir_ / "SRV/FIDO");
  EXPECT_EQ(ResolveHostPath(dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT"),
            dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT");
  // With the exact spelling gone, matching by case must lead back to the first tree.
  fs::remove_all(dir_ / "SRV");
  EXPECT_EQ(ResolveHostPath(dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT"),
            dir_.path() + "Srv/Fido/InBound/Mail.PKT");

  // Erasing one of two case variants leaves the other findable.
  ASSERT_EQ(GetEnv()->Erase(dir_.path() + "Srv/Fido/InBound/Mail.PKT"), kDosOk);
  EXPECT_EQ(Read(dir_.path() + "SRV/FIDO/INBOUND/MAIL.PKT"), "other");
}

TEST_F(PathTest, SamePathComparesFiles) {
  // Both sides reach one file, the right one by way of ".." and mixed separators.
  EXPECT_TRUE(SamePath(dir_.path() + "srv/fido/uu_base.j00", dir_.path() + "Srv\\fido\\..\\Fido/UU_BASE.J00"));
  // Names that differ only in case are two files here, as both are exact matches.
  EXPECT_FALSE(SamePath(dir_.path() + "Srv/Fido/InBound/Mail.PKT",
                        dir_.path() + "Srv/Fido/InBound/mail.pkt"));
  EXPECT_TRUE(SamePath(dir_.path() + "srv/fido", dir_.path() + "SRV/FIDO/"));
}

TEST_F(PathTest, OptionOrPath) {
  // An absolute path with further slashes: d exists, d + "/NewFile" is missing in an existing
  // directory and so still a path, while for d + "/nodir/x" neither exists, which makes it an
  // option.
  std::string d = dir_.path() + "Srv";
  struct Case {
    std::string arg;
    bool option;
  } cases[] = {
      {"-I", true},          {"/RUN", true},           {"/C", true},
      {"foo", false},        {"", false},              {d, false},
      {d + "/", false},      {d + "/NewFile", false},  {d + "/nodir/x", true},
      {"/nonexistent-dir-xyz/in/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOptionArgument(c.arg), c.option) << c.arg;
}

}  // namespace
}  // namespace platform
