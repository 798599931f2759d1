// Glimmer in a real tmux freezing one file and deleting another while the
// built scan runs over many packets that carry further sections of both:
// every change waits for the scan's base lock (or is given up with Esc), so
// nothing scan writes undoes it and no index is left naming erased files.
// VELDRIM_STRESS_ROUNDS=N runs N rounds of other shapes (from the seed
// VELDRIM_STRESS_SEED, VELDRIM_STRESS_VERBOSE=1 telling each); ctest runs
// one of a fixed seed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/base_lock.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/e2e/node_check.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

constexpr char kDeleted[] = "AAA_DEL.ZIP";
constexpr char kFrozen[] = "AAB_FRZ.ZIP";
constexpr char kWaitText[] = "Waiting for another run on this base...";

// One round's shape, drawn from its seed.
struct Shape {
  explicit Shape(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    packetsPerScan = pick(8, 16);
    fillers = pick(8, 16);
    eraseSections = pick(0, 1) == 1;
    cancelFreeze = pick(0, 4) == 0;
    cancelDelete = pick(0, 4) == 0;
  }
  int packetsPerScan;
  int fillers;  // further files, one section of each in every packet
  bool eraseSections;
  bool cancelFreeze, cancelDelete;  // Esc in the wait box, when it shows
};

// Every index that isn't frozen names only section files that exist (a
// frozen one records later sections without a file), and every section
// file belongs to an index.
::testing::AssertionResult IndexesNameOnlyFilesThatExist(const std::string& base) {
  std::set<std::string> named;
  for (const auto& [indexName, index] : e2e::LoadIndexes(base)) {
    if (!index) return ::testing::AssertionFailure() << "unreadable index " << indexName;
    for (const auto& s : index->Sections) {
      std::vector<const TSectionRecord*> files = {s.get()};
      for (const auto& d : s->Dupes) files.push_back(d.get());
      for (const TSectionRecord* f : files) {
        named.insert(e2e::Upper(f->FileName));
        if (!index->Frozen && !testkit::Exists(base + f->FileName))
          return ::testing::AssertionFailure() << indexName << " names missing " << f->FileName;
      }
    }
  }
  for (const std::string& name : testkit::ListDir(base))
    if ((e2e::HasExtension(name, ".UUE") || e2e::IsDupeSectionName(name)) && !named.count(e2e::Upper(name)))
      return ::testing::AssertionFailure() << "section file " << name << " belongs to no index";
  return ::testing::AssertionSuccess();
}

class GlimmerLockTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
  }

  // The record of name in the base, null when no index names it.
  static std::unique_ptr<TIndexRecord> RecordOf(const e2e::DecodeNode& node, const std::string& name) {
    for (auto& [indexName, r] : e2e::LoadIndexes(node.Base()))
      if (r && r->FileName == name) return std::move(r);
    return nullptr;
  }

  // Waits until scan holds the base lock, or (a run quicker than us) a
  // while has passed.
  static void WaitForScanLock(const e2e::DecodeNode& node) {
    for (int i = 0; i < 500 && !TemporaryHeld(node.Base() + kBaseLockName); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Answers the last question of a change with key while a scan of the
  // next packets starts: the change then wants the lock scan holds. With
  // cancel, Esc goes to the wait box when it shows. True when Glimmer said
  // it waited.
  static bool AnswerDuringScan(testkit::TmuxSession& t, const e2e::DecodeNode& node, int* scan,
                               const std::string& key, bool cancel) {
    const std::vector<std::string> vars = {"VELDRIM_DIR=" + node.Dir(),
                                           std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
    *scan = testkit::StartProcess(testkit::BinPath("scan"), {"-NoColor"}, vars, node.Dir());
    WaitForScanLock(node);
    t.Keys({key});
    bool waited = false;
    for (int i = 0; i < 50 && !waited; ++i) {
      waited = t.Screen().find(kWaitText) != std::string::npos;
      if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waited && cancel) {
      t.Keys({"Escape"});
      // Too late for the box: the list took it as its own Esc.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (t.Screen().find("Exit viewer, are you sure?") != std::string::npos) t.Keys({"n"});
    }
    return waited;
  }

  void RunRound(uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Shape shape(seed);
    e2e::DecodeNode node;
    node.ConfigureDecoder();
    const int total = 1 + 2 * shape.packetsPerScan;
    // Ten uu lines (450 bytes) a section.
    auto posting = [&](const std::string& name, uint32_t dataSeed) {
      const std::string data = poster::SampleData(static_cast<size_t>(total) * 450, dataSeed);
      return e2e::Posting(name, data, "FILES.UUE", 10);
    };
    std::vector<e2e::Posting> postings = {posting(kDeleted, seed), posting(kFrozen, seed + 1)};
    // Section 1 of both is in the base when Glimmer loads it.
    node.WritePacket(postings, 0, {1});
    auto first = node.Scan();
    ASSERT_EQ(first.exitCode, 0) << first.out;
    // scan leaves its packets; the next ones come alone, as from a tosser.
    auto clearInbound = [&] {
      for (const std::string& pkt : node.List("inbound")) std::filesystem::remove(node.Inbound() + pkt);
    };
    clearInbound();
    for (int f = 0; f < shape.fillers; ++f)
      postings.push_back(posting("FILL" + std::to_string(f) + ".ZIP", seed + 2 + static_cast<uint32_t>(f)));
    auto queue = [&](int scanNo) {
      for (int p = 0; p < shape.packetsPerScan; ++p) {
        const int section = 2 + scanNo * shape.packetsPerScan + p;
        node.WritePacket(postings, section, {section});
      }
    };

    testkit::TmuxSession t;
    e2e::LaunchGlimmer(t, node.Dir(), "", "2026-11-30 12:00:00");
    ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
    ASSERT_TRUE(t.WaitFor(kDeleted));
    ASSERT_TRUE(t.WaitFor(kFrozen));

    // Alt-F on the file to freeze, found by its question.
    bool frozenFirst = true;
    t.Keys({"M-f"});
    ASSERT_TRUE(t.WaitFor("Freeze file"));
    if (t.Screen().find(std::string("Freeze file ") + kFrozen) == std::string::npos) {
      frozenFirst = false;
      t.Keys({"n"});
      ASSERT_TRUE(t.WaitFor("Freeze file", true));
      t.Keys({"Down"});
      t.Keys({"M-f"});
      ASSERT_TRUE(t.WaitFor(std::string("Freeze file ") + kFrozen));
    }
    t.Keys({"y"});
    ASSERT_TRUE(t.WaitFor("Erase all attached"));
    queue(0);
    int scan = -1;
    const bool freezeWaited =
        AnswerDuringScan(t, node, &scan, shape.eraseSections ? "y" : "n", shape.cancelFreeze);
    EXPECT_EQ(testkit::WaitProcess(scan), 0);
    ASSERT_TRUE(t.WaitFor(kWaitText, true));
    clearInbound();

    // F8 on the other file while the next scan runs.
    t.Keys({frozenFirst ? "Down" : "Up"});
    t.Keys({"F8"});
    ASSERT_TRUE(t.WaitFor("Delete all selected"));
    queue(1);
    const bool deleteWaited = AnswerDuringScan(t, node, &scan, "y", shape.cancelDelete);
    EXPECT_EQ(testkit::WaitProcess(scan), 0);
    ASSERT_TRUE(t.WaitFor(kWaitText, true));
    ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));

    if (std::getenv("VELDRIM_STRESS_VERBOSE"))
      std::printf("seed %u: freeze %s%s, delete %s%s\n", seed, freezeWaited ? "waited" : "at once",
                  shape.cancelFreeze ? " (Esc)" : "", deleteWaited ? "waited" : "at once",
                  shape.cancelDelete ? " (Esc)" : "");
    EXPECT_TRUE(IndexesNameOnlyFilesThatExist(node.Base()));
    std::unique_ptr<TIndexRecord> deleted = RecordOf(node, kDeleted);
    if (!(deleteWaited && shape.cancelDelete)) {
      EXPECT_EQ(deleted, nullptr) << "deleted, yet an index names it";
    } else if (deleted) {
      // Given up: whole, every section scan stored named and on disk.
      EXPECT_EQ(deleted->Sections.size(), static_cast<size_t>(total));
    }
    std::unique_ptr<TIndexRecord> frozen = RecordOf(node, kFrozen);
    ASSERT_NE(frozen, nullptr);
    if (!(freezeWaited && shape.cancelFreeze)) {
      EXPECT_EQ(frozen->Frozen, 1);
    }
    // Erased at the freeze, the sections of the first scans leave the index.
    const bool erased = frozen->Frozen && shape.eraseSections;
    EXPECT_EQ(frozen->Sections.size(), static_cast<size_t>(erased ? shape.packetsPerScan : total));
    // Frozen after the first scan: what it named then stays only when it
    // was kept; the later sections are recorded without a file.
    for (const auto& sec : frozen->Sections) {
      const bool early = sec->SectionNo <= 1 + shape.packetsPerScan;
      const bool kept = !frozen->Frozen || (!shape.eraseSections && early);
      EXPECT_EQ(testkit::Exists(node.Base() + sec->FileName), kept) << sec->FileName;
    }
  }
};

TEST_F(GlimmerLockTmuxTest, FreezeAndDeleteWhileScanRunsOverManyPackets) {
  const char* rounds = std::getenv("VELDRIM_STRESS_ROUNDS");
  const int n = rounds ? std::max(1, std::atoi(rounds)) : 1;
  const char* first = std::getenv("VELDRIM_STRESS_SEED");
  const uint32_t seed = first ? static_cast<uint32_t>(std::strtoul(first, nullptr, 10)) : 20270105u;
  for (int round = 0; round < n && !HasFatalFailure(); ++round) RunRound(seed + static_cast<uint32_t>(round));
}

}  // namespace
