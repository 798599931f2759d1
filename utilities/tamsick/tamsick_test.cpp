/*
 * Checks the directory gathering and the list writing against real files in a temporary directory,
 * with console output captured in env_.out. Each test works on its own TamsickConfig or list and
 * compares both the gathered entries and the exact messages. The last test makes the steps of a
 * file write fail one at a time to show that the old list survives.
 */
#include "utilities/tamsick/tamsick.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/program.h"
#include "common/strings.h"
#include "platform/env.h"
#include "tests/testkit/env_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::WriteFile;
using Dirs = std::vector<std::string>;

Dirs Entries(const TSortedStrings& s) { return Dirs(s.begin(), s.end()); }

class TamsickTest : public testkit::EnvFixture<> {};

TEST_F(TamsickTest, KeywordsAreWholeWordsAndValuesKeepTheirCase) {
  // The directory is made as Files/Util but configured as files/util, so the expected entry proves
  // that the spelling on disk is the one stored.
  fs::create_directories(dir_ / "Files/Util");
  WriteFile(dir_ / "v.cfg",
            "Result_Path " + (dir_ / "Old") + "\r\n"
            "RESULT_PATH=" + (dir_ / "Files") + "\r\n"  // the later one wins
            "RESULT_PATHS /not/this\r\n"                 // no prefix matching
            "RESULTDIR\tFIDO.UTIL\t" + (dir_ / "files/util") + "\t$T\r\n"
            "RESULTDIR ONLY.AREA\r\n"                    // no directory: nothing added
            "RESULTDIR X /Missing/Dir/\r\n"
            "; RESULTDIR Y /commented/out\r\n"
            "AUTOCREATERESULT " + (dir_ / "Auto") + "\r\n");
  TamsickConfig c;
  ReadConfigDirs(dir_ / "v.cfg", &c);
  EXPECT_EQ(c.resultPath, dir_ / "Files/");
  EXPECT_EQ(c.autoCreateRoot, dir_ / "Auto/");
  // An existing directory in its real spelling; a missing one as written.
  EXPECT_EQ(Entries(c.dirs), (Dirs{"/Missing/Dir/", dir_ / "Files/Util"}));
  EXPECT_EQ(env_.out, "Loading config: " + (dir_ / "v.cfg") + "\r\n");
}

// A missing file is only reported, while a file that includes itself ends in FatalExit.
TEST_F(TamsickTest, MissingFilesAndIncludeNesting) {
  TamsickConfig c;
  ReadConfigDirs(dir_ / "none.cfg", &c);
  EXPECT_EQ(env_.out, "Config file not found: " + (dir_ / "none.cfg") + "\r\n");

  env_.out.clear();
  WriteFile(dir_ / "self.cfg", "RESULTDIR A /a\r\nINCLUDE " + (dir_ / "self.cfg") + "\r\n");
  EXPECT_THROW(ReadConfigDirs(dir_ / "self.cfg", &c), FatalExit);
  std::string loads;
  // The loop bound is inclusive: depths 0 to 16 each load the file once, which makes 17 messages
  // before the error.
  for (int i = 0; i <= kMaxIncludeDepth; ++i) loads += "Loading config: " + (dir_ / "self.cfg") + "\r\n";
  EXPECT_EQ(env_.out, loads + "Error: Include nesting too deep: " + (dir_ / "self.cfg") + "\r\n");
}

TEST_F(TamsickTest, AutocreatedAreasArePlainSubdirectories) {
  for (const char* d : {"Root/FIDSOFUT.I", "Root/net_dev", "Root/.hidden", "Root/LOCKED"})
    fs::create_directories(dir_ / d);
  // Without write permission the directory counts as read-only, so its attribute is no longer
  // exactly the directory one and it is left out.
  chmod((dir_ / "Root/LOCKED").c_str(), 0555);
  // A plain file in the root must not be taken for an area.
  WriteFile(dir_ / "Root/FILES.BBS", "");
  TamsickConfig c;
  // The root is given in lower case, yet the entries must come back under the real Root.
  AddAutocreatedDirs(dir_ / "root/", &c);
  EXPECT_EQ(Entries(c.dirs), (Dirs{dir_ / "Root/FIDSOFUT.I", dir_ / "Root/net_dev"}));
  EXPECT_EQ(env_.out, "Loading autocreated areas...\r\n");
}

TEST_F(TamsickTest, TheListReplacesTheOldOneOnlyWhenWrittenWhole) {
  TSortedStrings dirs;
  // Inserted in reverse, so the expected text also proves the sorting; the forms with and without
  // a trailing separator count as two entries.
  dirs.Insert("/srv/dl/");
  dirs.Insert("/srv/dl");
  const std::string path = dir_ / "veldrim.frq";
  ASSERT_TRUE(WriteFreqList(dirs, path));
  EXPECT_EQ(ReadFile(path),
            ";\r\n"
            "; T-Mail freq file. Generated from VELDRIM config by Tamsick v1.0\r\n"
            "; Directories where VELDRIM puts decoded files\r\n"
            ";\r\n"
            "/srv/dl\r\n"
            "/srv/dl/\r\n"
            "; Total 2 directories added.\r\n");
  EXPECT_EQ(env_.out, "Writting VELDRIM.FRQ...\r\n");

  WriteFile(path, "old list");
  // One failure for each stage of the replacement: creating the new file, writing it, syncing it
  // and putting it in place of the old one.
  for (platform::FaultOp op : {platform::FaultOp::kCreate, platform::FaultOp::kWrite,
                               platform::FaultOp::kSync, platform::FaultOp::kReplace}) {
    env_.FailNth(op, 1);
    EXPECT_FALSE(WriteFreqList(dirs, path));
    // Turned off again before the checks, so that the fault cannot leak into the next round.
    env_.FailNth(op, 0);
    EXPECT_EQ(ReadFile(path), "old list");
    // The old list must be the only file left, so a failed attempt may not leave a partial one
    // beside it.
    EXPECT_EQ(testkit::ListDir(dir_.path()), Dirs{"veldrim.frq"});
  }
}

}  // namespace
