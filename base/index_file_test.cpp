#include "base/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fault_env.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"

namespace {

std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(IndexFile, RewritesWholeOrLeavesTheOldFile) {
  struct {
    const char* name;
    bool exists;
    bool sync;
    bool inPlaceWhenNew;
    platform::FaultOp fault;  // kMakeDir: none
    bool ok;
  } cases[] = {
      {"rewrite", true, true, false, platform::FaultOp::kMakeDir, true},
      {"new_through_temp", false, true, false, platform::FaultOp::kMakeDir, true},
      {"new_in_place", false, false, true, platform::FaultOp::kMakeDir, true},
      {"write_fails", true, true, false, platform::FaultOp::kWrite, false},
      {"sync_fails", true, true, false, platform::FaultOp::kSync, false},
      {"unsynced_never_syncs", true, false, false, platform::FaultOp::kSync, true},
      {"replace_fails", true, true, false, platform::FaultOp::kReplace, false},
      {"new_in_place_write_fails", false, false, true, platform::FaultOp::kWrite, false},
  };
  TIndexRecord record("FOO.ZIP", "0001_FOO.J00", 1);
  record.AddSection("0001_FOO.UUE", 1, true, 100, 7, 1234);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    const std::string path = dir / "0001_FOO.J00";
    if (c.exists) testkit::WriteFile(path, "old");
    const std::string wanted = dir / "wanted";
    {
      platform::BufStream s(wanted, platform::OpenMode::kCreate, 4096);
      record.Store(s);
      ASSERT_TRUE(s.Close());
    }
    platform::FaultEnv env(platform::GetEnv());
    platform::Env* previous = platform::SetEnv(&env);
    if (c.fault != platform::FaultOp::kMakeDir) env.FailNth(c.fault, 1);
    TStoreIndex how;
    how.sync = c.sync;
    how.inPlaceWhenNew = c.inPlaceWhenNew;
    how.fileTime = 0x2A654321;  // 2001-03-05 08:25:02
    int error = 0;
    const bool ok = StoreIndexFile(record, path, how, &error);
    platform::SetEnv(previous);

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error == 0, c.ok);
    std::vector<std::string> names = DirNames(dir / "");
    std::sort(names.begin(), names.end());
    if (c.ok) {
      EXPECT_EQ(testkit::ReadFile(path), testkit::ReadFile(wanted));
      uint32_t time = 0;
      ASSERT_EQ(platform::GetEnv()->GetFileTime(path, &time), platform::kDosOk);
      EXPECT_EQ(time, *how.fileTime);
      EXPECT_EQ(names, (std::vector<std::string>{"0001_FOO.J00", "wanted"}));
    } else if (c.exists) {
      EXPECT_EQ(testkit::ReadFile(path), "old");
      EXPECT_EQ(names, (std::vector<std::string>{"0001_FOO.J00", "wanted"}));
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"wanted"});
    }
  }
}

}  // namespace
