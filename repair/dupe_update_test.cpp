// DB_UPDATE: which files of the result directories count and enter the
// dupe base, and where -Copy and -Move put the copies.
#include "repair/dupe_update.h"

#include <filesystem>

#include "common/settings.h"
#include "repair/repair_test_fixture.h"

namespace {

// Runs the mode under a second Env whose program directory is prog/, where the dupe base is
// created. The directories of each test are filled with five files that hold two contents worth
// entering.
class DupeUpdateTest : public RepairTest {
 public:
  void SetUp() override {
    RepairTest::SetUp();
    platform::DateTime now;
    now.year = 1998, now.month = 3, now.day = 5, now.hour = 13, now.minute = 4, now.second = 5;
    programEnv_.SetClock(now);
    // Installed after RepairTest::SetUp, which works with env_; TearDown puts env_ back before the
    // fixture is taken down.
    platform::SetEnv(&programEnv_);
    for (const char* d : {"prog", "res1", "res2", "dupes"}) std::filesystem::create_directories(dir_ / d);
    Settings.ResultPath = dir_ / "res1/";
    Settings.DupePath = dir_ / "dupes/";
    // A rule naming RESULT_PATH again, one without a directory, and another.
    for (const std::string& d : {dir_ / "res1/", std::string(), dir_ / "res2/"}) {
      auto rule = std::make_unique<TResultRule>();
      rule->Dir = d;
      ResultDirList.push_back(std::move(rule));
    }
    testkit::WriteFile(dir_ / "res1/A.ZIP", "same content");
    testkit::WriteFile(dir_ / "res1/B.ZIP", "same content");
    testkit::WriteFile(dir_ / "res1/EMPTY.TXT", "");
    testkit::WriteFile(dir_ / "res1/NOTES.UD", "notes");
    testkit::WriteFile(dir_ / "res2/C.ZIP", "other content");
  }
  void TearDown() override {
    platform::SetEnv(&env_);
    RepairTest::TearDown();
  }
  // Gives -1 when there is no base file, so a base that was never created differs from an empty
  // one.
  int64_t BaseSize() {
    std::error_code ec;
    auto size = std::filesystem::file_size(dir_ / "prog/veldrim.dup", ec);
    return ec ? -1 : static_cast<int64_t>(size);
  }
  testkit::CaptureEnv programEnv_{false, dir_ / "prog/"};
};

TEST_F(DupeUpdateTest, EveryFileCountsTheNewOnesEnterTheBase) {
  DupeBaseUpdateMode(run_);
  // The five are A.ZIP, B.ZIP, EMPTY.TXT and NOTES.UD in res1 and C.ZIP in res2; scanning res1
  // twice would give nine. New are B.ZIP and C.ZIP, as A.ZIP repeats B.ZIP.
  EXPECT_NE(programEnv_.out.find("Total: 5, New: 2 files processed.\r\n"), std::string::npos);
  // Two entries of 12 bytes each.
  EXPECT_EQ(BaseSize(), 24);
  EXPECT_EQ(Count(LogText(), "Result dir(s): 2, Total files: 5, New files: 2\r\n"), 1);
  EXPECT_EQ(Count(LogText(), "Scanning: "), 2);
  // The base now holds both contents, so a second run finds nothing new and the file doesn't grow.
  DupeBaseUpdateMode(run_);
  EXPECT_NE(programEnv_.out.find("Total: 5, New: 0 files processed.\r\n"), std::string::npos);
  EXPECT_EQ(BaseSize(), 24);
}

TEST_F(DupeUpdateTest, MoveAndCopyPutTheLaterCopiesAsideUnderFreeNames) {
  // Takes the name A.ZIP in the dupe directory, so the moved file has to go to the next free one,
  // A.000.
  testkit::WriteFile(dir_ / "dupes/A.ZIP", "taken");
  run_.options.CopyMove = 2;
  DupeBaseUpdateMode(run_);
  // Last to first: B.ZIP is checked first and stays.
  EXPECT_EQ(testkit::ListDir(dir_ / "res1"),
            (std::vector<std::string>{"B.ZIP", "EMPTY.TXT", "NOTES.UD"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "dupes/A.000"), "same content");
  // With CopyMove set the permanent base isn't even created, and the temporary one is gone after
  // the run.
  EXPECT_EQ(BaseSize(), -1);
  EXPECT_FALSE(testkit::Exists(dir_ / "prog/$tmp$.dup"));
  EXPECT_EQ(Count(LogText(), "DUP: " + dir_ / "res1/A.ZIP"), 1);

  testkit::WriteFile(dir_ / "res1/A.ZIP", "same content");
  run_.options.CopyMove = 1;
  DupeBaseUpdateMode(run_);
  // A.ZIP and A.000 are both taken by now, which leaves A.001.
  EXPECT_EQ(testkit::ReadFile(dir_ / "dupes/A.001"), "same content");
  EXPECT_TRUE(testkit::Exists(dir_ / "res1/A.ZIP"));
}

TEST_F(DupeUpdateTest, AFailedMoveLeavesTheFileAndIsLogged) {
  // Takes all 4096 extensions from 000 to FFF; together with A.ZIP below, no free name is left and
  // the move must fail.
  for (int i = 0; i <= 0xFFF; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03X", i);
    testkit::WriteFile(dir_ / ("dupes/A." + std::string(ext)), "");
  }
  testkit::WriteFile(dir_ / "dupes/A.ZIP", "");
  run_.options.CopyMove = 2;
  DupeBaseUpdateMode(run_);
  EXPECT_TRUE(testkit::Exists(dir_ / "res1/A.ZIP"));
  EXPECT_EQ(Count(LogText(), "! 13:04:05  Can't move: " + dir_ / "res1/A.ZIP"), 1);
}

TEST_F(DupeUpdateTest, CopyOrMoveWithoutDupePathStopsBeforeAnything) {
  Settings.DupePath.clear();
  run_.options.CopyMove = 1;
  EXPECT_TRUE(Stopped([&] { DupeBaseUpdateMode(run_); }));
  EXPECT_NE(programEnv_.err.find("DUPE_PATH not set!"), std::string::npos);
  // Neither the permanent nor the temporary base was created, so the stop came before the scan.
  EXPECT_TRUE(testkit::ListDir(dir_ / "prog").empty());
}

}  // namespace
