/*
 * Exercises FaultEnv on top of the real host Env, with files in temporary directories, and checks
 * the packing of DOS dates as well. Two of the tests install an Env for the whole process and put
 * the former one back before they end, because whatever runs next shares that global. The
 * power-cut test numbers its changes by hand, so a call added or moved there shifts the step at
 * which the cut falls.
 */
#include "platform/fault_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/testkit/testkit.h"

namespace platform {
namespace {

TEST(FaultEnvTest, FailsOnlyTheNthOperationCountedFromNow) {
  testkit::TempDir dir;
  FaultEnv env(HostEnv());
  testkit::WriteFile(dir / "a", "");
  ASSERT_EQ(env.Rename(dir / "a", dir / "b"), kDosOk);
  // One rename has already gone through, but counting for the fault starts here: the next passes
  // and the one after it fails.
  env.FailNth(FaultOp::kRename, 2);
  EXPECT_EQ(env.Rename(dir / "b", dir / "c"), kDosOk);
  EXPECT_FALSE(env.Fired());
  EXPECT_EQ(env.Rename(dir / "c", dir / "d"), kDosAccessDenied);
  EXPECT_TRUE(env.Fired());
  // The fault is spent after firing once, and the failed call left "c" in place, so the same
  // rename now works. Count includes the rename before FailNth and the failed one, which makes 4.
  EXPECT_EQ(env.Rename(dir / "c", dir / "d"), kDosOk);
  EXPECT_EQ(env.Count(FaultOp::kRename), 4);
  EXPECT_EQ(testkit::ListDir(dir.path()), std::vector<std::string>{"d"});

  env.FailNth(FaultOp::kSync, 1);
  EXPECT_EQ(env.SyncFileSystems({dir / ""}), kDosWriteFault);
  EXPECT_EQ(env.SyncFileSystems({dir / ""}), kDosOk);
}

TEST(FaultEnvTest, FiguresForClockMemoryAndDisk) {
  FaultEnv env(HostEnv());
  DateTime t;
  t.year = 2001;
  t.hour = 13;
  env.SetClock(t);
  env.SetFreeMemory(12345);
  env.SetDiskFree(5'000'000'000LL);
  EXPECT_EQ(env.Now().year, 2001);
  EXPECT_EQ(env.Now().hour, 13);
  EXPECT_EQ(env.FreeMemory(), 12345u);
  Env* previous = SetEnv(&env);
  EXPECT_EQ(DiskFree32("/"), INT32_MAX);  // clamped where 32 bits are asked for
  EXPECT_EQ(GetEnv()->DiskFree("/"), 5'000'000'000LL);
  // -1 is a figure to report, not a request to forward; that would be -2.
  env.SetDiskFree(-1);
  EXPECT_EQ(DiskFree32("/"), -1);
  SetEnv(previous);
}

TEST(FaultEnvTest, HooksFromTheEnvironment) {
  testkit::TempDir dir;
  setenv("VELDRIM_TEST_CLOCK", "2026-11-30 08:15:42", 1);
  setenv("VELDRIM_TEST_FREEMEM", "65536", 1);
  // Numbers are per kind of operation: the second create and the first replace are to fail,
  // whatever happens in between.
  setenv("VELDRIM_TEST_FAULT", "create:2,replace:1", 1);
  InstallTestHooksFromEnvironment("/nonexistent/prog");
  Env* env = GetEnv();
  EXPECT_NE(env, HostEnv());
  DateTime now = env->Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 11);
  EXPECT_EQ(now.second, 42);
  EXPECT_EQ(now.dayOfWeek, 1);  // a Monday
  EXPECT_EQ(env->FreeMemory(), 65536u);
  std::unique_ptr<File> f;
  EXPECT_EQ(env->Open(dir / "one", OpenMode::kCreate, &f), kDosOk);
  EXPECT_EQ(env->Open(dir / "two", OpenMode::kCreate, &f), kDosAccessDenied);
  EXPECT_EQ(env->Replace(dir / "one", dir / "three"), kDosAccessDenied);
  // A null Env brings the host Env back, so the tests that follow do not run with these hooks.
  SetEnv(nullptr);
  EXPECT_EQ(GetEnv(), HostEnv());
  unsetenv("VELDRIM_TEST_CLOCK");
  unsetenv("VELDRIM_TEST_FREEMEM");
  unsetenv("VELDRIM_TEST_FAULT");
  InstallTestHooksFromEnvironment("prog");  // nothing set: the host Env stays
  EXPECT_EQ(GetEnv(), HostEnv());
}

// What reaches the shadow copy: a file system's whole tree at its sync, a
// file's content at its own sync only under a name already there; at the
// cut the change asked for and every one after it fail.
TEST(FaultEnvTest, PowerCutKeepsOnlyWhatWasSynced) {
  testkit::TempDir world, shadow;
  for (const char* sub : {"a", "b"}) std::filesystem::create_directories(world / sub);
  testkit::WriteFile(world / "a/old", "old");
  // The shadow has to start as a copy of world, since it stands for what is on disk when counting
  // begins.
  std::filesystem::copy(world.path(), shadow.path(), std::filesystem::copy_options::recursive);
  FaultEnv env(HostEnv());
  // The cut comes at change 9 and does not exit, so that the test can go on and look at both
  // trees.
  env.PowerCut(world.path(), shadow.path(), 9, false);
  auto write = [&](const std::string& path, const std::string& text, bool sync) {
    std::unique_ptr<File> f;
    ASSERT_EQ(env.Open(path, OpenMode::kCreate, &f), kDosOk);  // 1 change
    ASSERT_EQ(f->Write(text.data(), text.size()), kDosOk);     // 2
    if (sync) {
      ASSERT_EQ(f->Sync(), kDosOk);  // 3
    }
  };
  write(world / "a/old", "new", true);   // changes 1-3: a name on disk, synced
  write(world / "a/fresh", "f", true);   // 4-6: synced, but its name is not on disk
  EXPECT_EQ(testkit::ReadFile(shadow / "a/old"), "new");
  EXPECT_FALSE(testkit::Exists(shadow / "a/fresh"));
  // Written past env, so it is not counted as a change; it shows that syncing a leaves b's new
  // file off the disk.
  testkit::WriteFile(world / "b/other", "o");
  ASSERT_EQ(env.SyncFileSystems({world / "a/"}), kDosOk);  // 7: a only
  EXPECT_EQ(testkit::ReadFile(shadow / "a/fresh"), "f");
  EXPECT_FALSE(testkit::Exists(shadow / "b/other"));
  // No rename between two file systems, and no change counted for it.
  EXPECT_EQ(env.Rename(world / "a/fresh", world / "b/moved"), kDosNotSameDevice);
  // The new name has not been synced, so the shadow must still hold the old one.
  ASSERT_EQ(env.Rename(world / "a/fresh", world / "a/moved"), kDosOk);  // 8
  EXPECT_TRUE(testkit::Exists(shadow / "a/fresh"));
  EXPECT_FALSE(env.CutOff());
  // The change that meets the cut is itself refused, which is why a/old is still in world below.
  EXPECT_EQ(env.Erase(world / "a/old"), kDosAccessDenied);  // 9: the cut
  EXPECT_TRUE(env.CutOff());
  EXPECT_EQ(env.SyncFileSystems({world / "b/"}), kDosWriteFault);
  EXPECT_TRUE(testkit::Exists(world / "a/old"));
  EXPECT_FALSE(testkit::Exists(shadow / "b/other"));
  // The sync tried after the cut did not raise the count.
  EXPECT_EQ(env.PowerCutSteps(), 9);
}

TEST(DosTimeTest, PackAndUnpack) {
  DateTime dt;
  dt.year = 2107;
  dt.month = 12;
  dt.day = 31;
  dt.hour = 23;
  dt.minute = 59;
  dt.second = 59;
  // The date half is 127 << 9 | 12 << 5 | 31 = 0xFF9F, with years counted from 1980; the time half
  // is 23 << 11 | 59 << 5 | 29 = 0xBF7D. Seconds are stored halved, so 59 comes back as 58.
  EXPECT_EQ(PackDosTime(dt), 0xFF9FBF7Du);
  DateTime u = UnpackDosTime(0xFF9FBF7Du);
  EXPECT_EQ(u.year, 2107);
  EXPECT_EQ(u.second, 58);
  EXPECT_EQ(PackDosTime(DateTime{}), 0x00210000u);  // 1980-01-01 00:00:00
  EXPECT_EQ(DayOfWeek(1980, 1, 1), 2);             // a Tuesday
  EXPECT_EQ(DayOfWeek(2000, 2, 29), 2);
}

}  // namespace
}  // namespace platform
