// scan, decode and Fettle on a base whose lock file's name holds what isn't
// a lock file of ours: each stops at once with the error naming it, and
// leaves it and the base as they were.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/base_lock.h"
#include "platform/env.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

TEST(ForeignLock, EveryProgramStopsWithTheErrorAndTouchesNothing) {
  struct Program {
    const char* name;
    std::vector<std::string> args;
  } programs[] = {
      {"scan", {"-NoColor"}},
      {"decode", {"-Run", "-NoColor"}},
      {"Fettle", {"CHECK", "-NoColor"}},
  };
  enum Kind { kHeldFile, kDir, kDangling };
  for (const Program& p : programs) {
    for (Kind kind : {kHeldFile, kDir, kDangling}) {
      SCOPED_TRACE(std::string(p.name) + " kind " + std::to_string(kind));
      e2e::DecodeNode node;
      node.ConfigureDecoder();
      node.WritePacket({e2e::Posting("FILE.ZIP", poster::SampleData(900, 1), "FILES.UUE", 10)}, 0);
      const std::string lock = node.Base() + kBaseLockName;
      // Another program's file, held by it: a wait would never end.
      std::unique_ptr<platform::File> holder;
      switch (kind) {
        case kHeldFile:
          testkit::WriteFile(lock, "pid 4242\n");
          ASSERT_EQ(platform::HostEnv()->Open(lock, platform::OpenMode::kRead, &holder), platform::kDosOk);
          ASSERT_EQ(holder->Lock(), platform::kDosOk);
          break;
        case kDir: fs::create_directory(lock); break;
        case kDangling: fs::create_symlink(node.Path("nowhere"), lock); break;
      }
      auto state = [&] { return std::make_pair(e2e::Snapshot(node.Base()), e2e::Snapshot(node.Inbound())); };
      const auto before = state();
      const std::vector<std::string> vars = {"VELDRIM_DIR=" + node.Dir(),
                                             std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
      auto r = testkit::RunProcess(testkit::BinPath(p.name), p.args, vars, node.Dir());
      EXPECT_EQ(r.exitCode, 255) << r.out;
      EXPECT_NE(r.out.find("Base lock " + lock + " is not a lock file of ours!"), std::string::npos) << r.out;
      EXPECT_EQ(state(), before);
      EXPECT_FALSE(testkit::Exists(node.Path("nowhere")));
    }
  }
}

}  // namespace
