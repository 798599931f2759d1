/*
 * Checks that copies and moves keep content, time and attributes, and that a failure leaves the
 * source and an old destination untouched with no temporary file behind. The tests use real files
 * in a temporary directory and reach the rarer paths by installing environments that wrap the
 * host's: one reports another file system on rename, one fails a chosen write or sync or runs out
 * of disk space. The environment is a global, so it is set back after each test.
 */
#include "common/copy_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/strings.h"
#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/fault_env.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Exists;
using testkit::ReadFile;
using testkit::WriteFile;

// 1999-06-15 10:20:30 as a packed DOS time.
constexpr uint32_t kOldTime = (19u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u;

// Renames always report another file system, as across mounts.
class OtherDeviceEnv : public platform::EnvWrapper {
 public:
  OtherDeviceEnv() : EnvWrapper(platform::HostEnv()) {}
  int Rename(const std::string& from, const std::string& to) override {
    // Temporary files carry .~ in their names. Renaming one into place must still work, or the
    // copy that replaces the refused rename could never finish.
    if (from.find(".~") != std::string::npos) return EnvWrapper::Rename(from, to);
    return platform::kDosNotSameDevice;
  }
};

class CopyMoveTest : public ::testing::Test {
 protected:
  // The installed environments are locals of the test bodies, so the global pointer must not keep
  // one for the next test.
  void TearDown() override { platform::SetEnv(nullptr); }

  // A source file with known content and time.
  std::string MakeSource(const std::string& name, const std::string& content) {
    std::string path = dir_ / name;
    WriteFile(path, content);
    // An old time tells a kept time from one set at the copy. DOS time counts seconds in twos, so
    // the stored 15 means 30 and nothing is lost in rounding.
    EXPECT_EQ(platform::GetEnv()->SetFileTime(path, kOldTime), platform::kDosOk);
    return path;
  }
  uint32_t TimeOf(const std::string& path) {
    // Stays 0 if the time can't be read, which never equals kOldTime, so the comparison then
    // fails.
    uint32_t t = 0;
    platform::GetEnv()->GetFileTime(path, &t);
    return t;
  }
  // Only the given names are in the directory: no temporaries left behind.
  void ExpectOnly(const std::string& dir, std::vector<std::string> names) {
    // Compares the whole list, so an extra file fails as surely as a missing one; names are given
    // in the order of the listing.
    EXPECT_EQ(testkit::ListDir(dir), names);
  }

  testkit::TempDir dir_;
};

TEST_F(CopyMoveTest, CopyKeepsContentTimeAndSource) {
  // With a buffer of 16384 bytes this takes four full reads (65536) and a last one of 4464. The
  // different final byte shows whether the tail arrived.
  std::string content(70000, 'x');  // more than one buffer
  content[69999] = 'y';
  std::string src = MakeSource("a.bin", content);
  ASSERT_TRUE(CopyMoveFile(src, dir_ / "b.bin", false));
  EXPECT_EQ(ReadFile(dir_ / "b.bin"), content);
  EXPECT_EQ(ReadFile(src), content);
  EXPECT_EQ(TimeOf(dir_ / "b.bin"), kOldTime);
  ExpectOnly(dir_.path(), {"a.bin", "b.bin"});
}

TEST_F(CopyMoveTest, CopyReplacesAnOldDestination) {
  std::string src = MakeSource("a.txt", "new");
  // The old content is longer than the new, so any of it left at the end would show.
  WriteFile(dir_ / "b.txt", "old old old");
  ASSERT_TRUE(CopyMoveFile(src, dir_ / "b.txt", false));
  EXPECT_EQ(ReadFile(dir_ / "b.txt"), "new");
}

TEST_F(CopyMoveTest, MissingSourceFails) {
  EXPECT_FALSE(CopyMoveFile(dir_ / "none", dir_ / "b", false));
  EXPECT_FALSE(CopyMoveFile(dir_ / "none", dir_ / "b", true));
  ExpectOnly(dir_.path(), {});
}

TEST_F(CopyMoveTest, MoveRenames) {
  std::string src = MakeSource("a.txt", "data");
  fs::create_directory(dir_ / "sub");
  // The directory was created as sub; the path finds it regardless of case.
  ASSERT_TRUE(CopyMoveFile(src, dir_ / "SUB/c.txt", true));
  EXPECT_FALSE(Exists(src));
  EXPECT_EQ(ReadFile(dir_ / "sub/c.txt"), "data");
  EXPECT_EQ(TimeOf(dir_ / "sub/c.txt"), kOldTime);
}

TEST_F(CopyMoveTest, MoveOntoAnExistingFileFailsAndKeepsBoth) {
  std::string src = MakeSource("a.txt", "mine");
  WriteFile(dir_ / "b.txt", "theirs");
  EXPECT_FALSE(CopyMoveFile(src, dir_ / "b.txt", true));
  EXPECT_EQ(ReadFile(src), "mine");
  EXPECT_EQ(ReadFile(dir_ / "b.txt"), "theirs");

  // Across file systems too.
  OtherDeviceEnv env;
  // The rename now reports another file system, so the move goes on to the copy, which must refuse
  // the existing name by itself.
  platform::SetEnv(&env);
  EXPECT_FALSE(CopyMoveFile(src, dir_ / "b.txt", true));
  EXPECT_EQ(ReadFile(src), "mine");
  EXPECT_EQ(ReadFile(dir_ / "b.txt"), "theirs");
  ExpectOnly(dir_.path(), {"a.txt", "b.txt"});
}

TEST_F(CopyMoveTest, MoveAcrossFileSystemsCopiesThenErases) {
  std::string content = "across\r\n\x1A\x00 binary";
  std::string src = MakeSource("a.bin", content);
  OtherDeviceEnv env;
  platform::SetEnv(&env);
  ASSERT_TRUE(CopyMoveFile(src, dir_ / "moved.bin", true));
  EXPECT_FALSE(Exists(src));
  EXPECT_EQ(ReadFile(dir_ / "moved.bin"), content);
  EXPECT_EQ(TimeOf(dir_ / "moved.bin"), kOldTime);
}

TEST_F(CopyMoveTest, MoveToARealOtherFileSystem) {
  struct stat a{}, b{};
  // Needs two different device numbers, as only then does a real rename fail and the move has to
  // copy.
  if (stat("/dev/shm", &b) != 0 || stat(dir_.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // The process number keeps test runs at the same time out of each other's directory.
  fs::path other = fs::path("/dev/shm") / ("veldrim-move-" + std::to_string(getpid()));
  fs::create_directories(other);
  std::string src = MakeSource("a.bin", std::string(40000, 'q'));
  std::string dst = other.string() + "/a.bin";
  bool ok = CopyMoveFile(src, dst, true);
  std::string got = Exists(dst) ? ReadFile(dst) : "";
  uint32_t t = TimeOf(dst);
  // Results are collected first and the directory removed before the first ASSERT, which would
  // leave the test at once and skip the removal.
  fs::remove_all(other);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(Exists(src));
  EXPECT_EQ(got, std::string(40000, 'q'));
  EXPECT_EQ(t, kOldTime);
}

TEST_F(CopyMoveTest, FailedCopyKeepsSourceAndLeavesNoPartialFile) {
  std::string src = MakeSource("a.bin", std::string(50000, 'z'));
  WriteFile(dir_ / "old.bin", "old content");
  for (platform::FaultOp op : {platform::FaultOp::kWrite, platform::FaultOp::kSync}) {
    for (bool move : {false, true}) {
      OtherDeviceEnv cross;  // so that a move must copy
      // The faults lie on top of the cross-device wrapper, so a move is first refused its rename
      // and then fails inside the copy.
      platform::FaultEnv fault(move ? static_cast<platform::Env*>(&cross) : platform::HostEnv());
      fault.FailNth(op, 1);
      platform::SetEnv(&fault);
      // The copy aims at an existing file to show that it survives. The move needs a free name,
      // for an existing one would stop it before the fault was reached.
      EXPECT_FALSE(CopyMoveFile(src, dir_ / (move ? "new.bin" : "old.bin"), move));
      // Set back before fault and cross go out of scope, and so that the checks below read through
      // the host.
      platform::SetEnv(nullptr);
      EXPECT_EQ(ReadFile(src), std::string(50000, 'z'));
      EXPECT_EQ(ReadFile(dir_ / "old.bin"), "old content");
      ExpectOnly(dir_.path(), {"a.bin", "old.bin"});
    }
  }
}

TEST_F(CopyMoveTest, DiskFullKeepsTheOldDestination) {
  std::string src = MakeSource("a.bin", std::string(50000, 'z'));
  WriteFile(dir_ / "b.bin", "precious");
  platform::FaultEnv env(platform::HostEnv());
  // Room for the first buffer of 16384 bytes but not the second (32768 in all), so the copy breaks
  // off midway. The old destination survives because the data goes to a temporary file.
  env.SetDiskBudget(20000);
  platform::SetEnv(&env);
  EXPECT_FALSE(CopyMoveFile(src, dir_ / "b.bin", false));
  platform::SetEnv(nullptr);
  EXPECT_EQ(ReadFile(dir_ / "b.bin"), "precious");
  ExpectOnly(dir_.path(), {"a.bin", "b.bin"});
}

TEST_F(CopyMoveTest, OntoItselfIsASuccessThatChangesNothing) {
  std::string src = MakeSource("Same.txt", "keep me");
  for (bool move : {false, true}) {
    // Another spelling of the same file, which comparing the two strings would miss.
    EXPECT_TRUE(CopyMoveFile(src, dir_ / "SAME.TXT", move));
    EXPECT_TRUE(CopyMoveFile(src, src, move));
    EXPECT_EQ(ReadFile(src), "keep me");
  }
  ExpectOnly(dir_.path(), {"Same.txt"});
}

TEST_F(CopyMoveTest, ReadOnlyDestinationIsNotReplaced) {
  std::string src = MakeSource("a.txt", "new");
  WriteFile(dir_ / "ro.txt", "kept");
  ASSERT_EQ(platform::GetEnv()->SetAttr(dir_ / "ro.txt", platform::kAttrReadOnly), 0);
  // A plain copy may replace an old destination, but not a read-only one.
  EXPECT_FALSE(CopyMoveFile(src, dir_ / "ro.txt", false));
  EXPECT_EQ(ReadFile(dir_ / "ro.txt"), "kept");
  platform::GetEnv()->SetAttr(dir_ / "ro.txt", 0);
}

TEST_F(CopyMoveTest, CopyKeepsReadOnlyAttribute) {
  std::string src = MakeSource("a.txt", "ro");
  ASSERT_EQ(platform::GetEnv()->SetAttr(src, platform::kAttrReadOnly), 0);
  ASSERT_TRUE(CopyFileKeepTime(src, dir_ / "b.txt"));
  uint8_t attr = 0;
  ASSERT_EQ(platform::GetEnv()->GetAttr(dir_ / "b.txt", &attr), 0);
  EXPECT_TRUE(attr & platform::kAttrReadOnly);
  // The time has to be set while the copy is still writable, so this also checks that the
  // read-only attribute comes after it.
  EXPECT_EQ(TimeOf(dir_ / "b.txt"), kOldTime);
  platform::GetEnv()->SetAttr(src, 0);
  platform::GetEnv()->SetAttr(dir_ / "b.txt", 0);
}

}  // namespace
