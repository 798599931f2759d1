// A scan killed with SIGKILL at any moment, then run again, and two scans
// started together: files posted across several packets are whole in the
// base afterwards, every plain message is in the inbound exactly once, and
// no temporary nor any section file that no index names is left. Seeded; VELDRIM_CRASH_TRIALS and
// VELDRIM_TWO_RUNS_TRIALS ask for more trials, VELDRIM_CRASH_SEED for
// another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "base/base_lock.h"
#include "base/uudecoder.h"
#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using e2e::Node;

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

struct Posted {
  std::vector<std::pair<std::string, std::string>> files;  // name, data
  std::vector<std::string> plains;                          // a marker of each
};

// Files in several sections and plain messages, shuffled over packets.
Posted Post(const Node& node, std::mt19937& rng, int packets) {
  Posted posted;
  std::vector<testkit::PktMessageSpec> messages;
  int serial = 0;
  auto msgid = [&] {
    char buf[32];
    std::snprintf(buf, sizeof buf, "2:5020/1 7a%06x", ++serial);
    return std::string(buf);
  };
  for (int f = 0; f < 6; ++f) {
    const std::string name = "file" + std::to_string(f) + ".bin";
    const std::string data = poster::SampleData(4000 + rng() % 20000, rng());
    posted.files.emplace_back(e2e::Upper(name), data);
    for (const auto& lines : poster::PostFile(name, data, 40)) {
      testkit::PktMessageSpec m;
      m.subject = name;
      m.text = testkit::EchoText("FILES.UUE", msgid(), lines);
      messages.push_back(m);
    }
  }
  for (int p = 0; p < 12; ++p) {
    const std::string marker = "plain message marker-" + std::to_string(p) + ".";
    posted.plains.push_back(marker);
    testkit::PktMessageSpec m;
    m.subject = "Talk";
    m.text = testkit::EchoText("FIDO.CHAT", msgid(), {marker, std::string(rng() % 3000, 'x')});
    messages.push_back(m);
  }
  std::shuffle(messages.begin(), messages.end(), rng);
  std::vector<testkit::PktBuilder> builders(static_cast<size_t>(packets));
  for (const auto& m : messages) builders[rng() % builders.size()].Message(m);
  for (size_t i = 0; i < builders.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "0000%04zx.pkt", i);
    testkit::WriteFile(node.Inbound() + name, builders[i].End().Bytes());
  }
  return posted;
}

void Configure(const Node& node) {
  node.Configure({"ENABLEREPACK YES", "CREATEBACKUP NO", "LOGGING NORM"});
}

std::vector<std::string> ScanEnv(const Node& node) {
  return {"VELDRIM_DIR=" + node.Dir(), std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
}

// The checks after the runs; trial names the run in failures.
void CheckNode(const Node& node, const Posted& posted, const std::string& trial) {
  SCOPED_TRACE(trial);
  for (const char* sub : {"inbound", "base"})
    for (const std::string& name : node.List(sub))
      EXPECT_FALSE(e2e::IsTemporaryName(name)) << sub << "/" << name;
  // Every index names only section files that exist, and every section
  // file belongs to an index: what a killed run made before its index
  // followed is gone. The lock file's journal is empty again.
  EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));
  EXPECT_EQ(testkit::ReadFile(node.Base() + kBaseLockName), "");
  auto indexes = e2e::LoadIndexes(node.Base());

  for (const auto& [file, data] : posted.files) {
    const TIndexRecord* index = nullptr;
    for (const auto& [name, record] : indexes)
      if (record && record->FileName == file) index = record.get();
    ASSERT_NE(index, nullptr) << file << " has no index";
    std::vector<const TSectionRecord*> sections;
    for (const auto& s : index->Sections) sections.push_back(s.get());
    std::sort(sections.begin(), sections.end(),
              [](auto* a, auto* b) { return a->SectionNo < b->SectionNo; });
    const std::string out = node.Path("decoded.bin");
    {
      platform::BufStream stream(out, platform::OpenMode::kCreate);
      UuDecodeCheck check;
      for (const TSectionRecord* s : sections)
        DecodeSectionFile(node.Base() + s->FileName, stream, check);
      stream.Close();
    }
    EXPECT_EQ(testkit::ReadFile(out), data) << file << " doesn't decode to what was posted";
  }

  std::string inbound;
  for (const std::string& name : node.List("inbound")) inbound += testkit::ReadFile(node.Inbound() + name);
  for (const std::string& marker : posted.plains) {
    size_t count = 0;
    for (size_t at = inbound.find(marker); at != std::string::npos; at = inbound.find(marker, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << marker;
  }
}

TEST(CrashSafety, KilledScanIsFinishedByTheNextRun) {
  const int trials = EnvNumber("VELDRIM_CRASH_TRIALS", 6);
  std::mt19937 rng(static_cast<uint32_t>(EnvNumber("VELDRIM_CRASH_SEED", 2026)));
  const std::string scan = testkit::BinPath("scan");

  // How long a whole run takes here: the kills fall inside it.
  long spanUs = 0;
  {
    Node node;
    Configure(node);
    std::mt19937 copy = rng;
    Post(node, copy, 4);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(node.Scan().exitCode, 0);
    spanUs = std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now() - t0)
                 .count();
  }

  for (int t = 0; t < trials; ++t) {
    Node node;
    Configure(node);
    const Posted posted = Post(node, rng, 4);
    const int kills = 1 + static_cast<int>(rng() % 2);
    std::string trial = "trial " + std::to_string(t) + ", kills at";
    for (int k = 0; k < kills; ++k) {
      const long at = static_cast<long>(rng() % static_cast<uint32_t>(spanUs + 1));
      trial += " " + std::to_string(at) + "us";
      int pid = testkit::StartProcess(scan, {"-NoColor"}, ScanEnv(node), node.Dir());
      ASSERT_GT(pid, 0);
      testkit::SleepMicroseconds(at);
      testkit::WaitProcess(pid, true);
    }
    auto r = node.Scan();
    ASSERT_EQ(r.exitCode, 0) << trial << "\n" << r.out;
    CheckNode(node, posted, trial);
  }
}

// Two runs started together over the same packets: the second waits for
// the first (one run per base) and scans what is left.
TEST(CrashSafety, TwoRunsStartedTogether) {
  const int trials = EnvNumber("VELDRIM_TWO_RUNS_TRIALS", 3);
  std::mt19937 rng(static_cast<uint32_t>(EnvNumber("VELDRIM_CRASH_SEED", 2026)) + 1);
  const std::string scan = testkit::BinPath("scan");
  for (int t = 0; t < trials; ++t) {
    Node node;
    Configure(node);
    const Posted posted = Post(node, rng, 8);
    int a = testkit::StartProcess(scan, {"-NoColor"}, ScanEnv(node), node.Dir());
    int b = testkit::StartProcess(scan, {"-NoColor"}, ScanEnv(node), node.Dir());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(testkit::WaitProcess(a), 0);
    EXPECT_EQ(testkit::WaitProcess(b), 0);
    CheckNode(node, posted, "trial " + std::to_string(t));
  }
}

}  // namespace
