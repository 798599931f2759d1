// The power cut at every change a scan or a decode makes: what was not on
// disk is gone (FaultEnv::PowerCut keeps the copy that was), then the
// program runs again on what is left. Whatever the cut hit, every index
// names only section files that exist, a message that left its packet is
// in the base, a decoded file whose sections went is whole in its area,
// and the run after it finishes the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "base/base_lock.h"
#include "base/uudecoder.h"
#include "platform/fault_env.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"

namespace {

namespace fs = std::filesystem;
using e2e::DecodeNode;
using testkit::ReadFile;

void Clear(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
}

// dir holds what from holds, nothing else.
void CopyInto(const fs::path& from, const fs::path& dir) {
  Clear(dir);
  for (const auto& e : fs::directory_iterator(from))
    fs::copy(e.path(), dir / e.path().filename(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Every index loads and names only section files that exist.
::testing::AssertionResult IndexesNameWholeFiles(const std::string& base) {
  for (const auto& [name, index] : e2e::LoadIndexes(base)) {
    if (!index) return ::testing::AssertionFailure() << "unreadable index " << name;
    for (const auto& s : index->Sections)
      if (!testkit::Exists(base + s->FileName))
        return ::testing::AssertionFailure() << name << " names missing " << s->FileName;
  }
  return ::testing::AssertionSuccess();
}

// The bytes the base's sections of file decode to; empty without an index.
std::string DecodedFromBase(const std::string& base, const std::string& file,
                            const std::string& work) {
  for (const auto& [name, index] : e2e::LoadIndexes(base)) {
    if (!index || index->FileName != file) continue;
    std::vector<const TSectionRecord*> sections;
    for (const auto& s : index->Sections) sections.push_back(s.get());
    std::sort(sections.begin(), sections.end(),
              [](auto* a, auto* b) { return a->SectionNo < b->SectionNo; });
    {
      platform::BufStream out(work, platform::OpenMode::kCreate);
      UuDecodeCheck check;
      for (const TSectionRecord* s : sections) DecodeSectionFile(base + s->FileName, out, check);
      out.Close();
    }
    return ReadFile(work);
  }
  return {};
}

// Runs the program over a world laid as start, with the power cut at its
// k-th change for k = 1, 2, ... until a run ends by itself; after each cut
// world holds what was on disk and check(k) looks at it, once for each
// state the disk was left in (the runs are the same, their clock fixed).
// The number of cuts; *states (when given) the number of those states.
// kept: a kill instead, every change before the k-th stays.
int SweepPowerCuts(const std::string& world, const std::string& start, bool oneFileSystem,
                   const std::function<testkit::ProcResult(const std::string& hook)>& run,
                   const std::function<void(int k)>& check, int* states = nullptr,
                   bool kept = false) {
  std::set<std::string> seen;
  int k = 1;
  for (;; ++k) {
    if (k > 2000) {
      ADD_FAILURE() << "still cut after 2000 changes";
      break;
    }
    testkit::TempDir shadow;
    CopyInto(start, world);
    CopyInto(start, shadow.path());
    const auto r = run("VELDRIM_TEST_POWERCUT=" + std::to_string(k) + "|" + world + "|" +
                       shadow.path() + (oneFileSystem ? "|one" : ""));
    if (r.exitCode != platform::kPowerCutExit) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      break;
    }
    if (!kept) CopyInto(shadow.path(), world);
    std::string state;
    for (const auto& [path, bytes] : e2e::Snapshot(world))
      state += path + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    if (!seen.insert(state).second) continue;
    SCOPED_TRACE("power cut at change " + std::to_string(k));
    check(k);
    if (::testing::Test::HasFatalFailure()) break;
  }
  if (states) *states = static_cast<int>(seen.size());
  return k - 1;
}

struct PostedFile {
  std::string name, data;
};

void Echo(testkit::PktBuilder& b, const std::string& serial, const std::vector<std::string>& lines,
          const std::string& area = "FILES.UUE") {
  testkit::PktMessageSpec m;
  m.subject = "About " + serial;
  m.text = testkit::EchoText(area, "2:5020/1 " + serial, lines);
  b.Message(m);
}

// A base that holds a file and the first section of another; three packets
// bring the rest of it, a new file across two packets, a file in one
// message, talk to keep and a packet of nothing but sections (erased once
// repacked). Repacked, or with DELETEAFTERSCAN erased whole.
class ScanWorld {
 public:
  explicit ScanWorld(bool deleteAfterScan) : deleteAfterScan_(deleteAfterScan) {
    node_.Configure({deleteAfterScan ? "DELETEAFTERSCAN YES" : "ENABLEREPACK YES",
                     "CREATEBACKUP NO", "LOGGING NORM"});
    files_ = {{"ONE.TXT", "one small file\r\n"},
              {"TWO.BIN", poster::SampleData(3000, 7)},
              {"THREE.BIN", poster::SampleData(1500, 8)},
              {"FOUR.TXT", "fourth\r\n"}};
    const auto two = poster::PostFile("two.bin", files_[1].data, 20);
    const auto three = poster::PostFile("three.bin", files_[2].data, 20);
    EXPECT_GE(two.size(), 3u);
    EXPECT_EQ(three.size(), 2u);
    testkit::PktBuilder seed;
    Echo(seed, "6a000001", poster::PostFile("one.txt", files_[0].data, 40)[0]);
    Echo(seed, "6a000002", two[0]);
    seed.End().WriteTo(node_.Inbound() + "0000SEED.PKT");
    EXPECT_EQ(node_.Scan().exitCode, 0);
    fs::remove(node_.Inbound() + "0000SEED.PKT");

    testkit::PktBuilder a, b, c;
    Echo(a, "6a000011", {"Talk " + Marker(0), "--- x"}, "FIDO.CHAT");
    Echo(a, "6a000012", two[1]);
    Echo(a, "6a000013", three[0]);
    Echo(b, "6a000021", three[1]);
    Echo(b, "6a000022", {"Talk " + Marker(1), "--- x"}, "FIDO.CHAT");
    for (size_t i = 2; i < two.size(); ++i) Echo(b, "6a00002" + std::to_string(i + 1), two[i]);
    Echo(c, "6a000031", poster::PostFile("four.txt", files_[3].data, 40)[0]);
    a.End().WriteTo(node_.Inbound() + "0000AAAA.PKT");
    b.End().WriteTo(node_.Inbound() + "0000AAAB.PKT");
    c.End().WriteTo(node_.Inbound() + "0000AAAC.PKT");
    CopyInto(node_.Dir(), start_.path());
  }
  static std::string Marker(int i) { return "marker-" + std::to_string(i) + "."; }

  // The state after a cut: the indexes name whole files.
  void CheckCut() const {
    EXPECT_TRUE(IndexesNameWholeFiles(node_.Base()));
  }

  // After the run that follows: every file whole in the base, every talk
  // message in the inbound once (unless the packets go whole), no section
  // file without its index, the journal empty.
  void CheckFinished() const {
    EXPECT_TRUE(e2e::BaseIsConsistent(node_.Base()));
    EXPECT_EQ(ReadFile(node_.Base() + kBaseLockName), "");
    for (const PostedFile& f : files_)
      EXPECT_TRUE(DecodedFromBase(node_.Base(), f.name, node_.Path("decoded.bin")) == f.data)
          << f.name << " is not whole in the base";
    std::string inbound;
    for (const std::string& name : node_.List("inbound")) {
      EXPECT_FALSE(e2e::IsTemporaryName(name)) << name;
      inbound += ReadFile(node_.Inbound() + name);
    }
    for (int i = 0; i < (deleteAfterScan_ ? 0 : 2); ++i) {
      size_t count = 0;
      for (size_t at = inbound.find(Marker(i)); at != std::string::npos;
           at = inbound.find(Marker(i), at + 1))
        ++count;
      EXPECT_EQ(count, 1u) << Marker(i);
    }
  }

  int Sweep(bool oneFileSystem, int* states, bool kept = false) {
    return SweepPowerCuts(
        node_.Dir(), start_.path(), oneFileSystem,
        [&](const std::string& hook) { return node_.Scan({"-NoColor"}, {hook}); },
        [&](int) {
          // A killed run may leave a new index half-written: the journal
          // names it for the next run to remove.
          if (!kept) CheckCut();
          const auto again = node_.Scan();
          ASSERT_EQ(again.exitCode, 0) << again.out;
          CheckFinished();
        },
        states, kept);
  }

  const e2e::Node& node() const { return node_; }

 private:
  bool deleteAfterScan_;
  e2e::Node node_;
  testkit::TempDir start_;
  std::vector<PostedFile> files_;
};

TEST(PowerCut, ScanThatRepacksOrErasesPackets) {
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "DELETEAFTERSCAN" : "ENABLEREPACK");
    ScanWorld world(erase);
    // The inbound, the base and the bad folder on file systems of their
    // own, then on one: there a later packet's sync puts a replaced or
    // erased packet on disk.
    for (bool one : {false, true}) {
      SCOPED_TRACE(one ? "one file system" : "a file system each");
      int states = 0;
      const int cuts = world.Sweep(one, &states);
      EXPECT_GT(cuts, 30);
      EXPECT_GT(states, 2);
      std::printf("power cuts swept over scan (%s, %s): %d, %d states of the disk\n",
                  erase ? "erasing" : "repacking", one ? "one file system" : "each its own",
                  cuts, states);
    }
    // The run that was never cut leaves what the checks ask for.
    world.CheckFinished();
  }
}

// The same scan killed at each change instead: the disk keeps all it did.
TEST(PowerCut, ScanKilledAtEveryChange) {
  ScanWorld world(false);
  int states = 0;
  const int cuts = world.Sweep(false, &states, true);
  EXPECT_GT(cuts, 30);
  std::printf("kills swept over scan: %d, %d states\n", cuts, states);
}

// A base of complete files decoded with ERASEAFTERDECODING: a file whose
// sections went is whole in its area with its FILES.BBS and DESCRIPT.ION
// entries; one whose sections stay decodes again.
void SweepDecode(bool one) {
  DecodeNode node;
  node.ConfigureDecoder(
      {"ERASEAFTERDECODING YES", "UPDATEFILESBBS YES", "UPDATEDESCRIPTION YES", "LOGGING NORM"});
  // More files than one batch of erasures takes (32).
  std::vector<e2e::Posting> posted = {{"alpha.bin", poster::SampleData(6000, 3), "FILES.UUE", 40},
                                      {"gamma.bin", poster::SampleData(2500, 4), "FILES.UUE", 30}};
  for (int i = 0; i < 31; ++i)
    posted.push_back({"t" + std::to_string(i) + ".txt", "text " + std::to_string(i) + "\r\n"});
  ASSERT_EQ(node.PostAndScan(posted).exitCode, 0);
  for (const std::string& name : node.List("inbound")) fs::remove(node.Inbound() + name);
  testkit::TempDir start;
  CopyInto(node.Dir(), start.path());

  auto listed = [&](const std::string& list, const std::string& name) {
    if (!testkit::Exists(node.Files() + list)) return false;
    for (const std::string& line : e2e::FileLines(node.Files() + list))
      if (line.rfind(e2e::Upper(name) + " ", 0) == 0) return true;
    return false;
  };
  auto inBase = [&](const e2e::Posting& p) {
    return DecodedFromBase(node.Base(), e2e::Upper(p.name), node.Path("decoded.bin")) == p.data;
  };
  auto placed = [&](const e2e::Posting& p) {
    const std::string path = node.Files() + e2e::Upper(p.name);
    return testkit::Exists(path) && ReadFile(path) == p.data && listed("FILES.BBS", p.name) &&
           listed("DESCRIPT.ION", p.name);
  };
  int states = 0;
  const int cuts = SweepPowerCuts(
      node.Dir(), start.path(), one,
      [&](const std::string& hook) { return node.Decode({"-Run", "-NoColor"}, {hook}); },
      [&](int) {
        EXPECT_TRUE(IndexesNameWholeFiles(node.Base()));
        for (const auto& p : posted)
          EXPECT_TRUE(inBase(p) || placed(p)) << p.name << " is neither in the base nor placed";
        const auto again = node.Decode({"-Run", "-NoColor"});
        ASSERT_EQ(again.exitCode, 0) << again.out;
        EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));
        for (const auto& p : posted)
          EXPECT_TRUE(placed(p)) << p.name << " is not placed\n" << again.out;
      },
      &states);
  EXPECT_GT(cuts, 100);
  EXPECT_GT(states, 2);
  std::printf("power cuts swept over decode (%s): %d, %d states of the disk\n",
              one ? "one file system" : "each its own", cuts, states);
}

TEST(PowerCut, DecodeThatErasesSectionsAreasApartFromTheBase) { SweepDecode(false); }

// Here a later batch's sync puts the erasures of the one before on disk.
TEST(PowerCut, DecodeThatErasesSectionsOnOneFileSystem) { SweepDecode(true); }

}  // namespace
