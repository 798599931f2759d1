// File services of the host Env: DOS rename, read-only, errors, times, space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

// gtest builds a new fixture for each test, so every test starts with its own temporary directory,
// while process-wide state such as environment variables carries over.
class HostEnvTest : public ::testing::Test {
 protected:
  // Borrowed: the fixture never deletes it.
  Env* env_ = HostEnv();
  testkit::TempDir dir_;
};

TEST_F(HostEnvTest, RenameNeverReplaces) {
  testkit::WriteFile(dir_ / "a.txt", "A");
  testkit::WriteFile(dir_ / "B.TXT", "B");
  // Both names exist, and a plain POSIX rename would silently overwrite the target here.
  EXPECT_EQ(env_->Rename(dir_ / "a.txt", dir_ / "B.TXT"), kDosAccessDenied);
  EXPECT_EQ(env_->Rename(dir_ / "a.txt", dir_ / "b.txt"), kDosAccessDenied);  // a case variant
  EXPECT_EQ(testkit::ReadFile(dir_ / "a.txt"), "A");
  EXPECT_EQ(testkit::ReadFile(dir_ / "B.TXT"), "B");

  // The source is found in any case, while the new name is stored with the case given.
  EXPECT_EQ(env_->Rename(dir_ / "A.TXT", dir_ / "c.txt"), kDosOk);
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"B.TXT", "c.txt"}));
  // A missing source and a missing target directory must give different codes.
  EXPECT_EQ(env_->Rename(dir_ / "gone.txt", dir_ / "d.txt"), kDosFileNotFound);
  EXPECT_EQ(env_->Rename(dir_ / "c.txt", dir_ / "nodir/d.txt"), kDosPathNotFound);

  EXPECT_EQ(env_->Replace(dir_ / "c.txt", dir_ / "b.txt"), kDosOk);  // the rewrite step does replace
  // The replaced file keeps the spelling already in the directory, B.TXT, though b.txt was asked
  // for.
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"B.TXT"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "B.TXT"), "A");
}

TEST_F(HostEnvTest, RenameAcrossFileSystemsIsNotSameDevice) {
  struct statvfs a, b;
  struct stat sa, sb;
  // Two different devices are needed: within one file system the renames below would simply
  // succeed, so equal st_dev values skip the test.
  if (stat("/dev/shm", &sb) != 0 || statvfs("/dev/shm", &b) != 0 ||
      stat(dir_.path().c_str(), &sa) != 0 || statvfs(dir_.path().c_str(), &a) != 0 ||
      sa.st_dev == sb.st_dev) {
    GTEST_SKIP() << "/dev/shm is not another file system here";
  }
  // The process id keeps test runs going on at the same time from sharing this name.
  std::string other = "/dev/shm/veldrim-move-" + std::to_string(getpid());
  testkit::WriteFile(dir_ / "big.dat", "data");
  EXPECT_EQ(env_->Rename(dir_ / "big.dat", other), kDosNotSameDevice);
  EXPECT_EQ(env_->Replace(dir_ / "big.dat", other), kDosNotSameDevice);
  EXPECT_EQ(testkit::ReadFile(dir_ / "big.dat"), "data");
  EXPECT_FALSE(testkit::Exists(other));

  // A move copies, checks, and only then erases; it never replaces.
  uint32_t time = PackDosTime(UnpackDosTime(0x5A8C6000));
  // Sets a fixed time on the source, so the comparison after the move shows that the time was
  // carried over and not taken from the moment of copying.
  ASSERT_EQ(env_->SetFileTime(dir_ / "big.dat", time), kDosOk);
  testkit::WriteFile(dir_ / "other.dat", "other");
  EXPECT_EQ(MoveFile(dir_ / "BIG.DAT", other), kDosOk);
  EXPECT_FALSE(testkit::Exists(dir_ / "big.dat"));
  EXPECT_EQ(testkit::ReadFile(other), "data");
  uint32_t moved = 0;
  EXPECT_EQ(env_->GetFileTime(other, &moved), kDosOk);
  EXPECT_EQ(moved, time);
  // With the target present the move must fail before it touches either file, as the next two
  // checks confirm.
  EXPECT_EQ(MoveFile(dir_ / "other.dat", other), kDosAccessDenied);
  EXPECT_EQ(testkit::ReadFile(dir_ / "other.dat"), "other");
  EXPECT_EQ(testkit::ReadFile(other), "data");
  // This file lies outside dir_, so it is removed by hand.
  std::filesystem::remove(other);
  // rfind with position 0 returns 0 only for a name that begins with the prefix, so this finds
  // temporaries left by the copying.
  for (const std::string& name : testkit::ListDir("/dev/shm"))
    EXPECT_NE(name.rfind(".~vd", 0), 0u) << "temporary left: " << name;
}

// Many files erased side by side give what Erase gives one by one, and the
// directory listing learns of it; passing missing names by, a name that
// isn't there or is a directory is no failure.
TEST_F(HostEnvTest, EraseFilesAsEraseDoes) {
  // Both passes use the same directory. The end of the loop erases ro.j00 so that it can be
  // written again; sub stays, as create_directory accepts a directory that already exists.
  for (const bool passMissing : {false, true}) {
    SCOPED_TRACE(passMissing ? "passing missing names by" : "as Erase");
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
      testkit::WriteFile(dir_ / ("f" + std::to_string(i) + ".uue"), "x");
      paths.push_back(dir_ / ("F" + std::to_string(i) + ".UUE"));  // a case variant finds it
    }
    testkit::WriteFile(dir_ / "ro.j00", "keep");
    ASSERT_EQ(env_->SetAttr(dir_ / "ro.j00", kAttrReadOnly), kDosOk);
    std::filesystem::create_directory(dir_ / "sub");
    // These take indices 40 to 43, after the 40 files: read-only, a directory, a missing name, and
    // a name in a missing directory.
    for (const char* other : {"ro.j00", "sub", "gone.uue", "nodir/x.uue"}) paths.push_back(dir_ / other);
    uint8_t attr = 0;
    ASSERT_EQ(env_->GetAttr(dir_ / "f0.uue", &attr), kDosOk);  // the listing is cached now

    const std::vector<int> results = env_->EraseFiles(paths, passMissing);
    ASSERT_EQ(results.size(), paths.size());
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(results[i], kDosOk) << paths[i];
    // Read-only is refused in both modes; passMissing changes only the three results after this
    // one.
    EXPECT_EQ(results[40], kDosAccessDenied);
    EXPECT_EQ(results[41], passMissing ? kDosOk : kDosAccessDenied);
    EXPECT_EQ(results[42], passMissing ? kDosOk : kDosFileNotFound);
    EXPECT_EQ(results[43], passMissing ? kDosOk : kDosPathNotFound);
    EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"ro.j00", "sub"}));
    // A listing still cached from before the erasing would find f0.uue here.
    EXPECT_NE(env_->GetAttr(dir_ / "f0.uue", &attr), kDosOk);
    EXPECT_TRUE(env_->EraseFiles({}).empty());
    // The attribute has to be cleared first, since Erase refuses a read-only file.
    ASSERT_EQ(env_->SetAttr(dir_ / "ro.j00", 0), kDosOk);
    ASSERT_EQ(env_->Erase(dir_ / "ro.j00"), kDosOk);
  }
}

// The kernel lets root write whatever the permission bits say, so the refusals here can't be left
// to the host calls alone.
TEST_F(HostEnvTest, ReadOnlyIsHonouredEvenForRoot) {
  testkit::WriteFile(dir_ / "ro.j00", "keep");
  testkit::WriteFile(dir_ / "new.tmp", "new");
  ASSERT_EQ(env_->SetAttr(dir_ / "RO.J00", kAttrReadOnly), kDosOk);
  uint8_t attr = 0;
  ASSERT_EQ(env_->GetAttr(dir_ / "ro.j00", &attr), kDosOk);
  // The archive bit is reported although SetAttr was given only kAttrReadOnly.
  EXPECT_EQ(attr, kAttrArchive | kAttrReadOnly);

  std::unique_ptr<File> f;
  // Each of these modes could change the file; the content check below would catch one that
  // truncated it before refusing.
  for (OpenMode m : {OpenMode::kReadWrite, OpenMode::kCreate, OpenMode::kAppend})
    EXPECT_EQ(env_->Open(dir_ / "ro.j00", m, &f), kDosAccessDenied);
  EXPECT_EQ(env_->Erase(dir_ / "ro.j00"), kDosAccessDenied);
  EXPECT_EQ(env_->Replace(dir_ / "new.tmp", dir_ / "ro.j00"), kDosAccessDenied);
  EXPECT_EQ(WriteFileAtomic(dir_ / "ro.j00", "lost"), kDosAccessDenied);
  EXPECT_EQ(testkit::ReadFile(dir_ / "ro.j00"), "keep");
  // Also shows that the refused atomic write left no temporary file behind.
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"new.tmp", "ro.j00"}));
  EXPECT_EQ(env_->Open(dir_ / "ro.j00", OpenMode::kRead, &f), kDosOk);

  // SetAttr replaces the attribute set, so leaving out kAttrReadOnly makes the file erasable
  // again.
  ASSERT_EQ(env_->SetAttr(dir_ / "ro.j00", kAttrArchive), kDosOk);
  EXPECT_EQ(env_->Erase(dir_ / "ro.j00"), kDosOk);
}

TEST_F(HostEnvTest, DirectoryWithoutWriteBitsIsListedReadOnly) {
  std::filesystem::create_directory(dir_ / "rw");
  std::filesystem::create_directory(dir_ / "ro");
  // Needs no undoing: removing an empty directory takes write permission on its parent, not on
  // itself.
  chmod((dir_ / "ro").c_str(), 0555);
  std::vector<FindEntry> found;
  // As in DOS, *.* also matches names without a dot. The count of two shows that the . and ..
  // entries are left out.
  ASSERT_EQ(env_->FindFiles(dir_ / "*.*", kAttrDirectory, &found), kDosOk);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].attr, kAttrDirectory | kAttrReadOnly);  // RO
  EXPECT_EQ(found[1].attr, kAttrDirectory);                  // RW
}

TEST_F(HostEnvTest, ErrorNumbers) {
  std::filesystem::create_directory(dir_ / "sub");
  std::unique_ptr<File> f;
  EXPECT_EQ(env_->Open(dir_ / "missing", OpenMode::kRead, &f), kDosFileNotFound);
  EXPECT_EQ(env_->Open(dir_ / "nodir/missing", OpenMode::kRead, &f), kDosPathNotFound);
  EXPECT_EQ(env_->Open(dir_ / "nodir/new", OpenMode::kCreate, &f), kDosPathNotFound);
  // POSIX allows opening a directory for reading, so this refusal has to come from the Env.
  EXPECT_EQ(env_->Open(dir_ / "sub", OpenMode::kRead, &f), kDosAccessDenied);
  EXPECT_EQ(env_->Erase(dir_ / "missing"), kDosFileNotFound);
  EXPECT_EQ(env_->Erase(dir_ / "sub"), kDosAccessDenied);
  // A missing directory is a path error here, whereas Erase reports a missing name as file not
  // found.
  EXPECT_EQ(env_->RemoveDir(dir_ / "nodir"), kDosPathNotFound);
  EXPECT_EQ(env_->ChangeDir(dir_ / "nodir"), kDosPathNotFound);

  testkit::WriteFile(dir_ / "sub/x", "");
  EXPECT_EQ(env_->RemoveDir(dir_ / "SUB"), kDosAccessDenied);  // not empty
  std::filesystem::remove(dir_ / "sub/x");
  EXPECT_EQ(env_->RemoveDir(dir_ / "SUB"), kDosOk);
}

TEST_F(HostEnvTest, CreateNewNeverFollowsALink) {
  testkit::WriteFile(dir_ / "target", "t");
  std::filesystem::create_symlink(dir_ / "target", dir_ / "link");
  std::unique_ptr<File> f;
  EXPECT_EQ(env_->Open(dir_ / "link", OpenMode::kCreateNew, &f), kDosFileExists);
  // Following the link would have truncated target, which the last check rules out.
  EXPECT_EQ(env_->Open(dir_ / "link", OpenMode::kCreate, &f), kDosAccessDenied);
  EXPECT_EQ(testkit::ReadFile(dir_ / "target"), "t");
}

TEST_F(HostEnvTest, ReadPlainOpensOnlyARegularFileItself) {
  testkit::WriteFile(dir_ / "target", "t");
  std::filesystem::create_symlink(dir_ / "target", dir_ / "link");
  // A blocking open of a FIFO for reading waits for a writer, so an Env that opened it that way
  // would hang this test.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "sub");
  std::unique_ptr<File> f;
  EXPECT_EQ(env_->Open(dir_ / "TARGET", OpenMode::kReadPlain, &f), kDosOk);
  // Only failure is required here; the exact code is left open.
  for (const char* name : {"link", "fifo", "sub"})
    EXPECT_NE(env_->Open(dir_ / name, OpenMode::kReadPlain, &f), kDosOk) << name;
}

TEST_F(HostEnvTest, FileTimesAreDosLocalTimes) {
  // EST5 is five hours behind UTC with no summer time, so 23:59:58 local becomes 04:59:58 UTC on
  // the next day.
  setenv("TZ", "EST5", 1);
  tzset();
  testkit::WriteFile(dir_ / "f", "");
  DateTime dt;
  dt.year = 2026;
  dt.month = 12;
  dt.day = 31;
  dt.hour = 23;
  dt.minute = 59;
  dt.second = 59;
  ASSERT_EQ(env_->SetFileTime(dir_ / "F", PackDosTime(dt)), kDosOk);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1798779598);  // 2027-01-01 04:59:58 UTC
  uint32_t back = 0;
  ASSERT_EQ(env_->GetFileTime(dir_ / "f", &back), kDosOk);
  EXPECT_EQ(back, PackDosTime(dt));
  DateTime u = UnpackDosTime(back);
  EXPECT_EQ(u.second, 58);
  // The packed form has no weekday field, so unpacking must work it out from the date, with Sunday
  // as 0.
  EXPECT_EQ(u.dayOfWeek, 4);  // a Thursday
  // TZ belongs to the whole process, so tests that run later see UTC.
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST_F(HostEnvTest, SyncFileSystemsOfDirsAndMissingNames) {
  testkit::WriteFile(dir_ / "a.txt", "A");
  // Covers the directory itself, a file named in another case, and a name whose parent directories
  // don't exist; none of them is an error.
  EXPECT_EQ(env_->SyncFileSystems({dir_ / "", dir_ / "A.TXT", dir_ / "new/deeper/x"}), kDosOk);
  EXPECT_EQ(env_->SyncFileSystems({}), kDosOk);
  // With its variable unset, drive Q leads nowhere and the path can't be resolved.
  unsetenv("VELDRIM_DRIVE_Q");
  EXPECT_EQ(env_->SyncFileSystems({"Q:\\BASE\\"}), kDosPathNotFound);
}

TEST_F(HostEnvTest, DiskFreeAndProgramDir) {
  EXPECT_GT(env_->DiskFree(dir_.path()), 0);
  EXPECT_GT(env_->DiskFree(dir_ / "not/yet/made"), 0);  // the file system that would hold it
  EXPECT_EQ(env_->DiskFree("Z:\\"), -1);
  EXPECT_GE(DiskFree32(dir_.path()), 0);

  // The trailing slash is cut off here, and ProgramDir must put it back.
  setenv("VELDRIM_DIR", dir_.path().substr(0, dir_.path().size() - 1).c_str(), 1);
  EXPECT_EQ(env_->ProgramDir(), dir_.path());
  unsetenv("VELDRIM_DIR");
  char self[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string exe(self, static_cast<size_t>(n));
  // Without the variable, ProgramDir falls back to the directory of the running executable, slash
  // included.
  EXPECT_EQ(env_->ProgramDir(), exe.substr(0, exe.rfind('/') + 1));
}

}  // namespace
}  // namespace platform
