// The built scan with its file operations failing one at a time, and over a
// disk that fills up. Whatever fails, the inbound packet is the original or
// the finished repacked one, no new packet or temporary is left, the base's
// indexes and section files agree, and a section whose message left the
// packet is in the base. A clean run afterwards finishes the job.
#include <gtest/gtest.h>

#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using e2e::Node;
using e2e::Tree;
using testkit::ReadFile;

// Plain talk, a file in one section, the first of two sections of another
// file, and more talk: the two messages with sections leave the packet.
std::string SectionPacket() {
  testkit::PktBuilder b;
  auto echo = [&](const std::string& area, const std::string& serial,
                  const std::vector<std::string>& lines) {
    testkit::PktMessageSpec m;
    m.subject = "About " + serial;
    m.text = testkit::EchoText(area, "2:5020/1 " + serial, lines);
    b.Message(m);
  };
  echo("FIDO.CHAT", "6a000001", {"Just talk.", "--- x"});
  echo("FILES.UUE", "6a000002", poster::PostFile("one.txt", "one small file\r\n", 40)[0]);
  echo("FILES.UUE", "6a000003",
       poster::PostFile("two.bin", poster::SampleData(200, 7), 3)[0]);
  echo("FIDO.CHAT", "6a000004", {"More talk.", "--- x"});
  return b.End().Bytes();
}

struct ScanResult {
  int exitCode = 0;
  std::string out;
  Tree tree;
  bool operator==(const ScanResult& o) const {
    return exitCode == o.exitCode && out == o.out && tree == o.tree;
  }
};

// One node, scanned with the given test hooks.
class FaultNode {
 public:
  FaultNode(bool backup, const std::string& original) : original_(original) {
    node_.Configure({"ENABLEREPACK YES", std::string("CREATEBACKUP ") + (backup ? "YES" : "NO")});
    testkit::WriteFile(Packet(), original_);
  }
  ScanResult Scan(const std::vector<std::string>& hooks = {}) {
    auto r = node_.Scan({"-NoColor"}, hooks);
    // Runs in different nodes compare equal: the node's own path is masked.
    ScanResult result{r.exitCode, Mask(r.out), e2e::Snapshot(node_.Dir())};
    for (auto& [path, bytes] : result.tree) bytes = Mask(bytes);
    return result;
  }
  std::string Packet() const { return node_.Inbound() + "0000AAAA.PKT"; }
  std::string Backup() const { return node_.Inbound() + "0000AAAA.BAK"; }
  const Node& node() const { return node_; }

 private:
  std::string Mask(std::string text) const {
    for (size_t at = 0; (at = text.find(node_.Dir(), at)) != std::string::npos;)
      text.replace(at, node_.Dir().size(), "@/");
    return text;
  }

  Node node_;
  std::string original_;
};

// What a scan without faults leaves: the repacked packet and the sections.
struct Clean {
  std::string original, repacked;
  std::map<std::pair<std::string, int>, std::string> sections;
  ScanResult run;
};

Clean CleanRun(bool backup) {
  Clean c;
  c.original = SectionPacket();
  FaultNode n(backup, c.original);
  c.run = n.Scan();
  EXPECT_EQ(c.run.exitCode, 0) << c.run.out;
  c.repacked = ReadFile(n.Packet());
  c.sections = e2e::StoredSections(n.node().Base());
  return c;
}

// The invariants of a node after a scan, disturbed or not. `after` is true
// for the clean scan that follows a disturbed one, which must end repacked.
void CheckNode(const FaultNode& n, const Clean& clean, bool backup, bool after) {
  const Node& node = n.node();
  for (const auto& [path, bytes] : e2e::Snapshot(node.Dir())) {
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_FALSE(e2e::IsTemporaryName(name)) << "temporary left: " << path;
  }
  for (const std::string& name : node.List("inbound")) {
    EXPECT_NE(e2e::Upper(name).rfind("PK", 0), 0u) << "new packet left: " << name;
  }

  ASSERT_TRUE(testkit::Exists(n.Packet())) << "the inbound packet is gone";
  const std::string pkt = ReadFile(n.Packet());
  const bool repacked = pkt == clean.repacked;
  if (after) {
    EXPECT_TRUE(repacked) << "the clean scan after a fault did not repack";
  } else if (!repacked) {
    EXPECT_EQ(pkt, clean.original) << "neither the original nor the repacked packet";
  }
  if (!after) {
    if (repacked && backup) {
      EXPECT_EQ(testkit::Exists(n.Backup()) ? ReadFile(n.Backup()) : "", clean.original)
          << "backup of the original";
    } else if (testkit::Exists(n.Backup())) {
      EXPECT_EQ(ReadFile(n.Backup()), clean.original) << "a backup that isn't the original";
    }
  }

  EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));
  if (repacked) {
    auto stored = e2e::StoredSections(node.Base());
    for (const auto& [key, bytes] : clean.sections) {
      auto it = stored.find(key);
      ASSERT_NE(it, stored.end()) << "section " << key.second << " of " << key.first
                                  << " left the packet but is not in the base";
      EXPECT_EQ(it->second, bytes) << key.first;
    }
  }
}

// A packet the disturbed scan left as it was is repacked by the next clean
// scan, with every section in the base.
void Recover(FaultNode& node, const Clean& clean, bool backup) {
  if (!testkit::Exists(node.Packet()) || ReadFile(node.Packet()) != clean.original) return;
  ScanResult again = node.Scan();
  EXPECT_EQ(again.exitCode, 0) << again.out;
  CheckNode(node, clean, backup, true);
}

// Runs the scan failing the n-th op for n = 1, 2, ... until the fault no
// longer changes anything (three runs in a row equal to the clean one),
// checking every node and the clean scan that follows. Returns how many
// runs the fault changed.
int SweepFault(const std::string& op, bool backup, const Clean& clean) {
  int changed = 0, sameInARow = 0;
  for (int n = 1; sameInARow < 3; ++n) {
    if (n > 400) {
      ADD_FAILURE() << op << " still fires after 400 operations";
      break;
    }
    SCOPED_TRACE(op + ":" + std::to_string(n) + (backup ? " with backup" : " without backup"));
    FaultNode node(backup, clean.original);
    ScanResult r = node.Scan({"VELDRIM_TEST_FAULT=" + op + ":" + std::to_string(n)});
    if (r == clean.run) {
      ++sameInARow;
      continue;
    }
    sameInARow = 0;
    ++changed;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 255) << "exit " << r.exitCode << "\n" << r.out;
    CheckNode(node, clean, backup, false);
    Recover(node, clean, backup);
  }
  return changed;
}

TEST(FaultInjection, CleanRunRepacksAndStoresBothSections) {
  Clean clean = CleanRun(true);
  EXPECT_NE(clean.repacked, clean.original);
  EXPECT_NE(clean.repacked.find("Just talk."), std::string::npos);
  EXPECT_NE(clean.repacked.find("More talk."), std::string::npos);
  EXPECT_EQ(clean.repacked.find("begin 644"), std::string::npos);
  EXPECT_EQ(clean.sections.size(), 2u);
}

TEST(FaultInjection, EveryFailingOperationKeepsThePacketAndTheBaseWhole) {
  for (bool backup : {true, false}) {
    Clean clean = CleanRun(backup);
    for (const char* op : {"write", "sync", "rename", "replace", "link", "create", "erase"}) {
      int changed = SweepFault(op, backup, clean);
      // These happen in every repacking scan that stores sections.
      if (std::string(op) == "write" || std::string(op) == "sync" ||
          std::string(op) == "replace" || std::string(op) == "create") {
        EXPECT_GT(changed, 0) << op << " never mattered: the sweep tested nothing";
      }
    }
  }
}

TEST(FaultInjection, DiskFillingUpKeepsThePacketAndTheBaseWhole) {
  for (bool backup : {true, false}) {
    Clean clean = CleanRun(backup);
    int changed = 0, sameInARow = 0;
    for (int budget = 0; sameInARow < 3 && budget < 200000; budget += 97) {
      SCOPED_TRACE("disk full after " + std::to_string(budget) + " bytes");
      FaultNode node(backup, clean.original);
      ScanResult r = node.Scan({"VELDRIM_TEST_DISKFULL=" + std::to_string(budget)});
      if (r == clean.run) {
        ++sameInARow;
        continue;
      }
      sameInARow = 0;
      ++changed;
      EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 255) << "exit " << r.exitCode << "\n" << r.out;
      CheckNode(node, clean, backup, false);
      Recover(node, clean, backup);
    }
    EXPECT_GT(changed, 5);
  }
}

// Too little free space by the figure: the packet is left alone and the
// flag raised; once the flag is gone a scan with room does the work.
TEST(FaultInjection, LowFreeSpaceFigureLeavesEverything) {
  Clean clean = CleanRun(true);
  for (const char* freeBytes : {"0", "204799"}) {
    SCOPED_TRACE(freeBytes);
    FaultNode node(true, clean.original);
    ScanResult r = node.Scan({std::string("VELDRIM_TEST_DISKFREE=") + freeBytes});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadFile(node.Packet()), clean.original);
    EXPECT_TRUE(node.node().List("base").empty());
    ASSERT_TRUE(testkit::Exists(node.node().Path("_SPACE_.VLD")));
    std::filesystem::remove(node.node().Path("_SPACE_.VLD"));
    ScanResult again = node.Scan({"VELDRIM_TEST_DISKFREE=10000000"});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    CheckNode(node, clean, true, true);
  }
}

}  // namespace
