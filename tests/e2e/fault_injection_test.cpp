// The built scan with its file operations failing one at a time, and over a
// disk that fills up. Whatever fails, the inbound packet is the original or
// the finished repacked one, no new packet or temporary is left, the base's
// indexes and section files agree, every base file is as it was or as a
// clean scan leaves it, and a section whose message left the packet is in
// the base. A clean scan afterwards finishes the job.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/base_lock.h"
#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using e2e::Node;
using e2e::Tree;
using testkit::ReadFile;

void Echo(testkit::PktBuilder& b, const std::string& area, const std::string& serial,
          const std::vector<std::string>& lines) {
  testkit::PktMessageSpec m;
  m.subject = "About " + serial;
  m.text = testkit::EchoText(area, "2:5020/1 " + serial, lines);
  b.Message(m);
}

const std::string kTwoData = poster::SampleData(200, 7);

// Plain talk, a file in one section, the first of two sections of another
// file, and more talk: the two messages with sections leave the packet.
std::string FirstPacket() {
  testkit::PktBuilder b;
  Echo(b, "FIDO.CHAT", "6a000001", {"Just talk.", "--- x"});
  Echo(b, "FILES.UUE", "6a000002", poster::PostFile("one.txt", "one small file\r\n", 40)[0]);
  Echo(b, "FILES.UUE", "6a000003", poster::PostFile("two.bin", kTwoData, 3)[0]);
  Echo(b, "FIDO.CHAT", "6a000004", {"More talk.", "--- x"});
  return b.End().Bytes();
}

// Nothing but sections, one of them uu-code without a header (a bad
// section): a repacked packet keeps no message and is erased.
std::string OnlySectionsPacket() {
  testkit::PktBuilder b;
  Echo(b, "FILES.UUE", "6a000021", poster::PostFile("three.txt", "third file\r\n", 40)[0]);
  testkit::PktMessageSpec raw;
  raw.text = "AREA:FILES.UUE\r" + testkit::UueSection("raw.bin", poster::SampleData(600, 9));
  b.Message(raw);
  return b.End().Bytes();
}

// For a base that holds the first packet: the last section of the second
// file, which rewrites its index, and the one-section file once more, a
// copy of a section the base has.
std::string FollowUpPacket() {
  testkit::PktBuilder b;
  Echo(b, "FIDO.CHAT", "6a000011", {"Talk again.", "--- x"});
  Echo(b, "FILES.UUE", "6a000013", poster::PostFile("two.bin", kTwoData, 3)[1]);
  Echo(b, "FILES.UUE", "6a000002", poster::PostFile("one.txt", "one small file\r\n", 40)[0]);
  return b.End().Bytes();
}

struct Scenario {
  const char* name;
  std::vector<std::string> config;
  std::string seed;  // scanned cleanly before the packets, when not empty
  std::vector<std::string> packets;  // 0000AAAA.PKT, 0000AAAB.PKT, ...
};

const Scenario& NewFiles() {
  static const Scenario s{"new files", {}, "", {FirstPacket()}};
  return s;
}

std::string PacketName(size_t i, const char* ext) {
  return "0000AAA" + std::string(1, static_cast<char>('A' + i)) + "." + ext;
}

struct ScanResult {
  int exitCode = 0;
  std::string out;
  Tree tree;
  bool operator==(const ScanResult& o) const {
    return exitCode == o.exitCode && out == o.out && tree == o.tree;
  }
};

// One node with the scenario's seed already scanned and its packet waiting.
class FaultNode {
 public:
  FaultNode(const Scenario& sc, bool backup) {
    std::vector<std::string> config = {"ENABLEREPACK YES",
                                       std::string("CREATEBACKUP ") + (backup ? "YES" : "NO")};
    config.insert(config.end(), sc.config.begin(), sc.config.end());
    node_.Configure(config);
    if (!sc.seed.empty()) {
      testkit::WriteFile(node_.Inbound() + "0000SEED.PKT", sc.seed);
      EXPECT_EQ(Scan().exitCode, 0);
      for (const std::string& name : node_.List("inbound"))
        std::filesystem::remove(node_.Inbound() + name);
    }
    seedBase_ = e2e::Snapshot(node_.Base());
    seedBad_ = e2e::Snapshot(node_.Path("bad/"));
    for (size_t i = 0; i < sc.packets.size(); ++i) testkit::WriteFile(Packet(i), sc.packets[i]);
  }
  ScanResult Scan(const std::vector<std::string>& hooks = {}) {
    auto r = node_.Scan({"-NoColor"}, hooks);
    // Runs in different nodes compare equal: the node's own path is masked.
    ScanResult result{r.exitCode, Mask(r.out), e2e::Snapshot(node_.Dir())};
    for (auto& [path, bytes] : result.tree) bytes = Mask(bytes);
    return result;
  }
  std::string Packet(size_t i = 0) const { return node_.Inbound() + PacketName(i, "PKT"); }
  std::string Backup(size_t i = 0) const { return node_.Inbound() + PacketName(i, "BAK"); }
  const Node& node() const { return node_; }
  const Tree& SeedBase() const { return seedBase_; }
  const Tree& SeedBad() const { return seedBad_; }

 private:
  std::string Mask(std::string text) const {
    for (size_t at = 0; (at = text.find(node_.Dir(), at)) != std::string::npos;)
      text.replace(at, node_.Dir().size(), "@/");
    return text;
  }

  Node node_;
  Tree seedBase_, seedBad_;
};

// What a scan without faults leaves.
struct Clean {
  const Scenario* scenario = nullptr;
  bool backup = false;
  struct Packet {
    std::string original;
    bool gone = false;  // the scan erases it
    std::string repacked;
  };
  std::vector<Packet> packets;
  std::map<std::string, std::string> sections;
  Tree base, bad;
  // The base and bad folder after each packet but the last: a fault in a
  // later packet may leave these.
  std::vector<Tree> stageBase, stageBad;
  std::vector<std::map<std::string, std::string>> stageSections;
  ScanResult run;
};

Clean CleanRun(const Scenario& sc, bool backup) {
  Clean c;
  c.scenario = &sc;
  c.backup = backup;
  FaultNode n(sc, backup);
  c.run = n.Scan();
  EXPECT_EQ(c.run.exitCode, 0) << c.run.out;
  for (size_t i = 0; i < sc.packets.size(); ++i) {
    Clean::Packet p;
    p.original = sc.packets[i];
    p.gone = !testkit::Exists(n.Packet(i));
    // A repacked packet that keeps nothing: the header and the closing word.
    p.repacked = p.gone ? p.original.substr(0, 58) + std::string(2, '\0') : ReadFile(n.Packet(i));
    c.packets.push_back(p);
  }
  c.sections = e2e::StoredSections(n.node().Base());
  c.base = e2e::Snapshot(n.node().Base());
  c.bad = e2e::Snapshot(n.node().Path("bad/"));
  for (size_t k = 1; k < sc.packets.size(); ++k) {
    Scenario part = sc;
    part.packets.resize(k);
    FaultNode stage(part, backup);
    EXPECT_EQ(stage.Scan().exitCode, 0);
    c.stageBase.push_back(e2e::Snapshot(stage.node().Base()));
    c.stageBad.push_back(e2e::Snapshot(stage.node().Path("bad/")));
    c.stageSections.push_back(e2e::StoredSections(stage.node().Base()));
  }
  return c;
}

// The invariants of a node after a disturbed scan, or (with `redone`) after
// the clean scan that follows it, which must repack the packets in redone.
void CheckNode(const FaultNode& n, const Clean& clean, const std::vector<bool>* redone = nullptr) {
  const bool after = redone != nullptr;
  const Node& node = n.node();
  for (const auto& [path, bytes] : e2e::Snapshot(node.Dir())) {
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_FALSE(e2e::IsTemporaryName(name)) << "temporary left: " << path;
  }
  for (const std::string& name : node.List("inbound")) {
    EXPECT_NE(e2e::Upper(name).rfind("PK", 0), 0u) << "new packet left: " << name;
  }

  size_t repackedPrefix = 0;  // packets 0 .. n-1 all repacked
  bool allSoFar = true;
  for (size_t i = 0; i < clean.packets.size(); ++i) {
    SCOPED_TRACE(PacketName(i, "PKT"));
    const Clean::Packet& want = clean.packets[i];
    const bool exists = testkit::Exists(n.Packet(i));
    ASSERT_TRUE(exists || want.gone) << "the inbound packet is gone";
    const std::string pkt = exists ? ReadFile(n.Packet(i)) : "";
    // An emptied packet whose erase failed is still the complete repacked one.
    const bool repacked = exists ? pkt == want.repacked : want.gone;
    allSoFar = allSoFar && repacked;
    if (allSoFar) repackedPrefix = i + 1;
    if (after) {
      if ((*redone)[i]) {
        EXPECT_TRUE(repacked) << "the clean scan after a fault did not repack";
      }
      continue;
    }
    if (!repacked) {
      EXPECT_TRUE(pkt == want.original) << "neither the original nor the repacked packet";
    }
    if (repacked && clean.backup) {
      EXPECT_TRUE(testkit::Exists(n.Backup(i)) && ReadFile(n.Backup(i)) == want.original)
          << "no backup of the original";
    } else if (testkit::Exists(n.Backup(i))) {
      EXPECT_TRUE(ReadFile(n.Backup(i)) == want.original) << "a backup that isn't the original";
    }
  }
  if (!after) {
    // Each file of the base and the bad folder is as it was before the
    // scan or as the clean scan left it: nothing half-written, nothing extra.
    auto asBeforeOrClean = [](const Tree& now, std::vector<const Tree*> states) {
      for (const auto& [path, bytes] : now) {
        bool known = false;
        for (const Tree* t : states) {
          auto it = t->find(path);
          known = known || (it != t->end() && it->second == bytes);
        }
        EXPECT_TRUE(known) << "file " << path << " is in no state a clean scan passes through";
      }
    };
    std::vector<const Tree*> base = {&n.SeedBase(), &clean.base}, bad = {&n.SeedBad(), &clean.bad};
    for (const Tree& t : clean.stageBase) base.push_back(&t);
    for (const Tree& t : clean.stageBad) bad.push_back(&t);
    asBeforeOrClean(e2e::Snapshot(node.Base()), base);
    asBeforeOrClean(e2e::Snapshot(node.Path("bad/")), bad);
  }

  EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));
  // The sections of the messages that left the repacked packets.
  if (repackedPrefix > 0) {
    const auto& want = repackedPrefix == clean.packets.size()
                           ? clean.sections
                           : clean.stageSections[repackedPrefix - 1];
    auto stored = e2e::StoredSections(node.Base());
    for (const auto& [key, bytes] : want) {
      if (after && key.find('~') != std::string::npos) continue;  // copies differ on a rerun
      auto it = stored.find(key);
      ASSERT_NE(it, stored.end()) << "section " << key
                                  << " left the packet but is not in the base";
      // A rerun appends copies in APPEND mode; what the clean scan wrote leads.
      EXPECT_TRUE(after ? it->second.rfind(bytes, 0) == 0 : it->second == bytes)
          << "section " << key << " differs from the clean scan's";
    }
  }
}

// Packets the disturbed scan left as they were are repacked by the next
// clean scan, with every section in the base.
void Recover(FaultNode& node, const Clean& clean) {
  std::vector<bool> left(clean.packets.size());
  for (size_t i = 0; i < clean.packets.size(); ++i)
    left[i] = testkit::Exists(node.Packet(i)) &&
              ReadFile(node.Packet(i)) == clean.packets[i].original;
  if (std::find(left.begin(), left.end(), true) == left.end()) return;
  ScanResult again = node.Scan();
  EXPECT_EQ(again.exitCode, 0) << again.out;
  CheckNode(node, clean, &left);
}

// Scans with the hooks that `hooksFor(k)` gives for k = 1, 2, ... until
// they no longer change anything (three runs in a row equal to the clean
// one), checking every node and the clean scan that follows. Returns how
// many runs the hooks changed.
template <typename Hooks>
int Sweep(const Clean& clean, Hooks hooksFor) {
  int changed = 0, sameInARow = 0;
  for (int k = 1; sameInARow < 3; ++k) {
    if (k > 400) {
      ADD_FAILURE() << "still failing after 400 steps";
      break;
    }
    const std::vector<std::string> hooks = hooksFor(k);
    SCOPED_TRACE(hooks[0] + (clean.backup ? " with backup" : " without backup") + ", " +
                 clean.scenario->name);
    FaultNode node(*clean.scenario, clean.backup);
    ScanResult r = node.Scan(hooks);
    if (r == clean.run) {
      ++sameInARow;
      continue;
    }
    sameInARow = 0;
    ++changed;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 255) << "exit " << r.exitCode << "\n" << r.out;
    CheckNode(node, clean);
    Recover(node, clean);
  }
  return changed;
}

void SweepEveryOperation(const Clean& clean) {
  for (const std::string op : {"write", "sync", "rename", "replace", "link", "create", "erase"}) {
    int changed = Sweep(clean, [&](int n) {
      return std::vector<std::string>{"VELDRIM_TEST_FAULT=" + op + ":" + std::to_string(n)};
    });
    // These happen in every repacking scan that stores sections.
    if (op == "write" || op == "sync" || op == "replace" || op == "create") {
      EXPECT_GT(changed, 0) << op << " never mattered: the sweep tested nothing";
    }
  }
}

TEST(FaultInjection, CleanRunRepacksAndStoresBothSections) {
  Clean clean = CleanRun(NewFiles(), true);
  const std::string& repacked = clean.packets[0].repacked;
  EXPECT_NE(repacked, FirstPacket());
  EXPECT_NE(repacked.find("Just talk."), std::string::npos);
  EXPECT_NE(repacked.find("More talk."), std::string::npos);
  EXPECT_EQ(repacked.find("begin 644"), std::string::npos);
  EXPECT_EQ(clean.sections.size(), 2u);
}

TEST(FaultInjection, EveryFailingOperationOnNewFiles) {
  for (bool backup : {true, false}) SweepEveryOperation(CleanRun(NewFiles(), backup));
  // The repacked packet also carries fake copies of the messages with sections.
  const Scenario fake{"fake copies", {"FAKEUUEMODE YES", "FAKETAG VELDRIM"}, "", {FirstPacket()}};
  Clean clean = CleanRun(fake, true);
  EXPECT_NE(clean.packets[0].repacked.find("AREA:VELDRIM.FILES.UUE\r"), std::string::npos);
  SweepEveryOperation(clean);
}

// Index rewrites, a copy of a known section, and the append of one.
TEST(FaultInjection, EveryFailingOperationOnAnExistingBase) {
  const Scenario rename{"existing base", {}, FirstPacket(), {FollowUpPacket()}};
  const Scenario append{"existing base, append", {"SECTIONEXIST APPEND"}, FirstPacket(),
                        {FollowUpPacket()}};
  Clean clean = CleanRun(rename, true);
  EXPECT_EQ(clean.sections.count("ONE.TXT#1~1"), 1u) << "the copy is a dupe";
  SweepEveryOperation(clean);
  SweepEveryOperation(CleanRun(append, true));
}

// The packet goes at the end: emptied by repacking, or erased after the scan.
TEST(FaultInjection, EveryFailingOperationWhenThePacketGoes) {
  const Scenario emptied{"emptied", {}, "", {OnlySectionsPacket()}};
  const Scenario erased{"erased after scan", {"DELETEAFTERSCAN YES"}, "", {OnlySectionsPacket()}};
  Clean clean = CleanRun(emptied, true);
  EXPECT_TRUE(clean.packets[0].gone);
  EXPECT_EQ(clean.bad.size(), 1u) << "the bad section";
  SweepEveryOperation(clean);
  clean = CleanRun(erased, false);
  EXPECT_TRUE(clean.packets[0].gone);
  SweepEveryOperation(clean);
}

// A fault in one packet of a run leaves the others whole: the first one
// kept as it was, or the later ones not yet touched.
TEST(FaultInjection, EveryFailingOperationInARunOfPackets) {
  const Scenario run{"three packets", {}, "",
                     {FirstPacket(), OnlySectionsPacket(), FollowUpPacket()}};
  SweepEveryOperation(CleanRun(run, true));
}

TEST(FaultInjection, DiskFillingUpKeepsThePacketAndTheBaseWhole) {
  const Scenario append{"existing base, append", {"SECTIONEXIST APPEND"}, FirstPacket(),
                        {FollowUpPacket()}};
  const Scenario run{"three packets", {}, "",
                     {FirstPacket(), OnlySectionsPacket(), FollowUpPacket()}};
  const struct {
    const Scenario* scenario;
    bool backup;
  } cases[] = {{&NewFiles(), true}, {&NewFiles(), false}, {&append, true}, {&run, true}};
  for (const auto& c : cases) {
    int changed = Sweep(CleanRun(*c.scenario, c.backup), [](int k) {
      return std::vector<std::string>{"VELDRIM_TEST_DISKFULL=" + std::to_string((k - 1) * 97)};
    });
    EXPECT_GT(changed, 5);
  }
}

// Too little free space by the figure: the packet is left alone and the
// flag raised; once the flag is gone a scan with room does the work.
TEST(FaultInjection, LowFreeSpaceFigureLeavesEverything) {
  Clean clean = CleanRun(NewFiles(), true);
  for (const char* freeBytes : {"0", "204799"}) {
    SCOPED_TRACE(freeBytes);
    FaultNode node(NewFiles(), true);
    ScanResult r = node.Scan({std::string("VELDRIM_TEST_DISKFREE=") + freeBytes});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadFile(node.Packet()), FirstPacket());
    EXPECT_EQ(node.node().List("base"), std::vector<std::string>{kBaseLockName});  // only the lock of the run
    ASSERT_TRUE(testkit::Exists(node.node().Path("_SPACE_.VLD")));
    std::filesystem::remove(node.node().Path("_SPACE_.VLD"));
    ScanResult again = node.Scan({"VELDRIM_TEST_DISKFREE=10000000"});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    const std::vector<bool> all(1, true);
    CheckNode(node, clean, &all);
  }
}

}  // namespace
