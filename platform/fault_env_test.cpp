#include "platform/fault_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/testkit/testkit.h"

namespace platform {
namespace {

TEST(FaultEnvTest, FailsOnlyTheNthOperationCountedFromNow) {
  testkit::TempDir dir;
  FaultEnv env(HostEnv());
  testkit::WriteFile(dir / "a", "");
  ASSERT_EQ(env.Rename(dir / "a", dir / "b"), kDosOk);
  env.FailNth(FaultOp::kRename, 2);
  EXPECT_EQ(env.Rename(dir / "b", dir / "c"), kDosOk);
  EXPECT_FALSE(env.Fired());
  EXPECT_EQ(env.Rename(dir / "c", dir / "d"), kDosAccessDenied);
  EXPECT_TRUE(env.Fired());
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
  env.SetDiskFree(-1);
  EXPECT_EQ(DiskFree32("/"), -1);
  SetEnv(previous);
}

TEST(FaultEnvTest, HooksFromTheEnvironment) {
  testkit::TempDir dir;
  setenv("VELDRIM_TEST_CLOCK", "2026-11-30 08:15:42", 1);
  setenv("VELDRIM_TEST_FREEMEM", "65536", 1);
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
  SetEnv(nullptr);
  EXPECT_EQ(GetEnv(), HostEnv());
  unsetenv("VELDRIM_TEST_CLOCK");
  unsetenv("VELDRIM_TEST_FREEMEM");
  unsetenv("VELDRIM_TEST_FAULT");
  InstallTestHooksFromEnvironment("prog");  // nothing set: the host Env stays
  EXPECT_EQ(GetEnv(), HostEnv());
}

TEST(DosTimeTest, PackAndUnpack) {
  DateTime dt;
  dt.year = 2107;
  dt.month = 12;
  dt.day = 31;
  dt.hour = 23;
  dt.minute = 59;
  dt.second = 59;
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
