#include "base/base_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "common/program.h"
#include "common/settings.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// Tells another thread that something was written.
class SignalEnv : public testkit::CaptureEnv {
 public:
  void WriteStdout(const std::string& bytes) override {
    CaptureEnv::WriteStdout(bytes);
    said = true;
  }
  std::atomic<bool> said{false};
};

// The lock belongs to the open file: a second taker waits with one notice
// and gets it once the first lets go, as when a holding run is killed.
TEST(BaseLockTest, OneHolderAtATime) {
  testkit::ResetProgramState();
  Settings.NoColor = 1;
  testkit::TempDir dir;
  SignalEnv env;
  platform::Env* previous = platform::SetEnv(&env);
  const std::string base = dir.path();

  std::unique_ptr<platform::File> first = LockBase(base);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(testkit::Exists(base + kBaseLockName));
  EXPECT_TRUE(TemporaryHeld(base + kBaseLockName));
  EXPECT_FALSE(env.said);

  std::atomic<bool> got{false};
  std::unique_ptr<platform::File> second;
  std::thread waiter([&] {
    second = LockBase(base);
    got = true;
  });
  // Not a timing: the waiter says it waits before it blocks.
  while (!env.said) std::this_thread::yield();
  EXPECT_FALSE(got);
  first.reset();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(env.out, "Waiting for another run on this base...\r\n");
  second.reset();
  EXPECT_FALSE(TemporaryHeld(base + kBaseLockName));

  EXPECT_EQ(LockBase(dir.path() + "missing/"), nullptr);
  platform::SetEnv(previous);
  testkit::ResetProgramState();
}

// Handed a listing read just before, the removal takes its candidates from
// it instead of a search and leaves exactly what the search would: ours
// (any case) go, a held one, another program's, a directory and names off
// the mask's shape stay; the listing loses just what went.
TEST(BaseLockTest, StaleTemporariesFromAListingAsFromASearch) {
  testkit::ResetProgramState();
  auto plant = [](const testkit::TempDir& dir) {
    testkit::WriteFile(dir / "VLDW000.$$$", "ours");
    testkit::WriteFile(dir / "vldw00a.$$$", "ours, lower case");
    testkit::WriteFile(dir / "VLDW001.$$$", "another program's");
    testkit::WriteFile(dir / "VLDW0G1.$$$", "ours, not hex");
    testkit::WriteFile(dir / "VLDW03.$$$", "ours, too short");
    testkit::WriteFile(dir / "VLDW004.$$$", "ours, held");
    std::filesystem::create_directory(dir / "VLDW002.$$$");
    testkit::WriteFile(dir / "OTHER.TXT", "ours");
  };
  auto ours = [](const std::string& head) { return head.compare(0, 4, "ours") == 0; };
  testkit::TempDir searched, listed;
  plant(searched);
  plant(listed);
  std::vector<std::unique_ptr<platform::File>> holders(2);
  for (int i = 0; i < 2; ++i) {
    const std::string held = (i ? listed : searched) / "VLDW004.$$$";
    ASSERT_EQ(platform::GetEnv()->Open(held, platform::OpenMode::kRead, &holders[i]), platform::kDosOk);
    ASSERT_EQ(holders[i]->Lock(), platform::kDosOk);
  }

  RemoveStaleTemporaries(searched.path(), "VLDW???.$$$", ours);
  std::vector<platform::DirName> listing;
  ASSERT_EQ(platform::ListDirNames(listed.path(), &listing), platform::kDosOk);
  RemoveStaleTemporaries(listed.path(), "VLDW???.$$$", ours, &listing);

  const std::vector<std::string> left = testkit::ListDir(listed.path());
  EXPECT_EQ(left, testkit::ListDir(searched.path()));
  EXPECT_EQ(left, (std::vector<std::string>{"OTHER.TXT", "VLDW001.$$$", "VLDW002.$$$",
                                            "VLDW004.$$$", "VLDW03.$$$", "VLDW0G1.$$$"}));
  std::vector<std::string> names;
  for (const platform::DirName& e : listing) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, left);
  testkit::ResetProgramState();
}

// The polling taker never blocks: it asks its caller between tries, gives
// up when told to (holding nothing), and gets the lock once the holder
// lets go; a free lock is taken without asking.
TEST(BaseLockTest, PollingAsksBetweenTriesAndGivesUpWhenTold) {
  testkit::ResetProgramState();
  testkit::TempDir dir;
  const std::string base = dir.path();
  std::unique_ptr<platform::File> got;
  int asked = 0;
  EXPECT_EQ(LockBasePolling(base, [&] { return ++asked, true; }, &got), BaseLockState::kLocked);
  EXPECT_EQ(asked, 0);
  ASSERT_NE(got, nullptr);

  std::unique_ptr<platform::File> holder = std::move(got);
  EXPECT_EQ(LockBasePolling(base, [&] { return ++asked < 3; }, &got), BaseLockState::kCancelled);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(got, nullptr);
  EXPECT_TRUE(TemporaryHeld(base + kBaseLockName));  // still the holder's

  asked = 0;
  EXPECT_EQ(LockBasePolling(base,
                            [&] {
                              if (++asked == 2) holder.reset();  // the other run ends
                              return true;
                            },
                            &got),
            BaseLockState::kLocked);
  EXPECT_EQ(asked, 2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(testkit::ListDir(base), std::vector<std::string>{kBaseLockName});
  EXPECT_EQ(LockBasePolling(dir.path() + "missing/", [] { return true; }, &got), BaseLockState::kNoFile);
  testkit::ResetProgramState();
}

// A lock file of ours is empty or scan's journal, perhaps cut by a kill
// mid-line; anything else under the name (another program's file, a
// directory, a link, dangling or not) stops scan, decode and Fettle with
// the error and is refused to Glimmer, both at once and untouched: never a
// wait on another program's lock, never a file made through a link.
TEST(BaseLockTest, ALockFileNotOfOursIsRefusedAndLeftAlone) {
  testkit::ResetProgramState();
  Settings.NoColor = 1;
  for (const char* content : {"", "0001_1.UUE 0001.J00\r\n", "0001_* 0001.J00\r\n0002_3.D01 0002.j0a\r\n",
                              "0001_1.UUE 0001.J00\r\n0002_3.U", "0001_1.UUE 0001.J00\r",
                              // posted names carry more than letters and digits
                              "0001_1.UUE MY-PROG!.J00\r\n0002_3.UUE (C)$@_#.j01\r\n0003_1.UUE MY-PR"})
    EXPECT_TRUE(IsOurLockContent(content)) << content;

  enum Kind { kFile, kDir, kDangling, kLinkToFile };
  struct Case {
    const char* what;
    Kind kind;
    std::string content;
  } cases[] = {
      {"a pid file", kFile, "4242\n"},
      {"text without a line end", kFile, "locked by mailer"},
      {"one word", kFile, "mailer"},
      {"a journal line of three words", kFile, "0001_1.UUE 0001.J00 x\r\n"},
      {"a journal line naming no index", kFile, "0001_1.UUE 0001.TXT\r\n"},
      {"bare line feeds", kFile, "0001_1.UUE 0001.J00\n"},
      {"binary", kFile, std::string("\0\x01\x02", 3)},
      {"a directory", kDir, ""},
      {"a dangling link", kDangling, ""},
      {"a link to a file", kLinkToFile, ""},
  };
  for (const Case& c : cases) {
    if (c.kind == kFile) {
      EXPECT_FALSE(IsOurLockContent(c.content)) << c.what;
    }
    testkit::TempDir dir;
    testkit::CaptureEnv env;
    platform::Env* previous = platform::SetEnv(&env);
    const std::string lock = dir.path() + kBaseLockName;
    switch (c.kind) {
      case kFile: testkit::WriteFile(lock, c.content); break;
      case kDir: std::filesystem::create_directory(lock); break;
      case kDangling: std::filesystem::create_symlink(dir / "elsewhere", lock); break;
      case kLinkToFile:
        testkit::WriteFile(dir / "elsewhere", "");
        std::filesystem::create_symlink(dir / "elsewhere", lock);
        break;
    }
    // Held by its program: a wait would never end.
    std::unique_ptr<platform::File> holder;
    if (c.kind == kFile) {
      ASSERT_EQ(platform::HostEnv()->Open(lock, platform::OpenMode::kRead, &holder), platform::kDosOk);
      ASSERT_EQ(holder->Lock(), platform::kDosOk);
    }
    EXPECT_THROW(LockBase(dir.path()), FatalExit) << c.what;
    EXPECT_NE(env.err.find(ForeignLockText(dir.path())), std::string::npos) << c.what << ": " << env.err;
    std::unique_ptr<platform::File> got;
    int asked = 0;
    EXPECT_EQ(LockBasePolling(dir.path(), [&] { return ++asked, true; }, &got), BaseLockState::kForeign)
        << c.what;
    EXPECT_EQ(asked, 0) << c.what;
    EXPECT_EQ(got, nullptr) << c.what;
    platform::SetEnv(previous);
    // Left as it was.
    EXPECT_EQ(std::filesystem::is_symlink(lock), c.kind == kDangling || c.kind == kLinkToFile) << c.what;
    if (c.kind == kFile) {
      EXPECT_EQ(testkit::ReadFile(lock), c.content) << c.what;
    }
    if (c.kind == kDir) {
      EXPECT_TRUE(std::filesystem::is_directory(lock)) << c.what;
    }
    if (c.kind == kDangling) {
      EXPECT_FALSE(testkit::Exists(dir / "elsewhere")) << c.what;
    }
    if (c.kind == kLinkToFile) {
      EXPECT_EQ(testkit::ReadFile(dir / "elsewhere"), "") << c.what;
    }
  }
  EXPECT_EQ(ForeignLockText("/srv/base/"), "Base lock /srv/base/VELDRIM.LCK is not a lock file of ours!");
  testkit::ResetProgramState();
}

}  // namespace
