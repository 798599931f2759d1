// The built Fettle on a base that the built scan made from our packets:
// CHECK and REINDEX repair a damaged base (and change nothing under
// -Check), the files they rebuild decode with uudeview, decode and the
// internal decoder, PURGE keeps what it must, and the command line ends
// with the right texts and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/base_lock.h"
#include "base/index_record.h"
#include "base/uudecoder.h"
#include "platform/stream.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using e2e::Node;
using testkit::ReadFile;
using testkit::WriteFile;

const std::string kMark = "\u25A0";  // FEh on the console
// Here n counts characters, not bytes: each of them takes three bytes in UTF-8.
std::string Rule(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u2500";  // C4h
  return s;
}

// One posted file and what became of it.
struct Posted {
  std::string name;  // as posted
  std::string stored;  // the scanner's upper-cased name
  std::string data;
  // The number of data lines in a section at most. For foo.bar.zip, 2500 bytes make 56 lines of 45
  // bytes, which 20 to a section split into three.
  size_t linesPerSection;
  // False when the posts carry no sum lines. The internal decoder then has nothing to confirm the
  // file with, and ExpectDecodes doesn't ask for FileOk.
  bool sums;
};

// The posts make 3 + 2 + 1 + 2 = 8 sections in all, the number behind the statistics in the tests
// below. The contents must differ from file to file, because ExpectDecodeRestores recognizes a
// decoded file by its bytes alone.
std::vector<Posted> Files() {
  return {
      {"foo.bar.zip", "FOO_BAR.ZIP", poster::SampleData(2500, 1), 20, true},
      {"averylongfilename.tar.gz", "AVERYLONGFILENAME_TAR.GZ", poster::SampleData(1800, 2), 25,
       false},
      // One section of a message of about 64000 bytes: with its header the
      // section file is larger than 65000 bytes.
      {"big.bin", "BIG.BIN", poster::SampleData(1030 * 45, 3), 2000, true},
      {"plain.zip", "PLAIN.ZIP", poster::SampleData(1500, 4), 20, true},
  };
}

std::vector<std::vector<std::string>> Sections(const Posted& f) {
  auto sections = poster::PostFile(f.name, f.data, f.linesPerSection);
  if (!f.sums)
    for (auto& body : sections)
      std::erase_if(body, [](const std::string& l) { return l.starts_with("sum -r/size"); });
  return sections;
}

// The result has to be tested before use: the callers below take null to mean an index that can't
// be read.
std::unique_ptr<TIndexRecord> LoadIndex(const std::string& path) {
  platform::BufStream in(path, platform::OpenMode::kRead);
  return TIndexRecord::Load(in);
}

using Snapshot = std::map<std::string, std::string>;

class FettleNode : public Node {
 public:
  FettleNode() { Configure(); }

  // Unlike the scan, this passes the arguments on as they are, so a test adds -NoColor itself when
  // it compares text. Extra variables, such as an injected fault, go behind the fixed ones.
  testkit::ProcResult Fettle(const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}) const {
    // Empties the log before the run, so LogLines shows what this one run wrote, without the lines
    // of the scan or of an earlier run.
    WriteFile(Log(), "");
    std::vector<std::string> vars = {"VELDRIM_DIR=" + Dir(),
                                     std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
    vars.insert(vars.end(), env.begin(), env.end());
    return testkit::RunProcess(testkit::BinPath("Fettle"), args, vars, Dir());
  }
  std::vector<std::string> LogLines() const { return e2e::Lines(ReadFile(Log())); }

  // Every file of the base and the bad folder with its content.
  Snapshot Take() const {
    // The folder is part of the key, so a file that moves from base to bad changes the snapshot
    // even if its name and bytes stay the same. It reads the node's own bad folder and not the one
    // BAD_PATH may name.
    Snapshot files;
    for (const char* sub : {"base/", "bad/"})
      for (const std::string& name : List(sub)) files[sub + name] = ReadFile(Path(sub) + name);
    return files;
  }

  // The index of a stored file name, or nullptr.
  std::unique_ptr<TIndexRecord> IndexOf(const std::string& stored) const {
    // Searches by the name stored inside the index, since the file's own name is shortened:
    // AVERYLONGFILENAME_TAR.GZ lives in AVERYLONGFILENAME_TAR.j00. An index that can't be read is
    // passed over, so a damaged one counts as not found.
    for (const std::string& name : List("base")) {
      if (!IsIndexFileName(name)) continue;
      auto r = LoadIndex(Base() + name);
      if (r && r->FileName == stored) return r;
    }
    return nullptr;
  }
  // Gives an empty string if there is no such index. Appended to Base() that would name the folder
  // itself, so the file has to be known to exist before the result is used to erase or touch
  // something.
  std::string IndexFileOf(const std::string& stored) const {
    for (const std::string& name : List("base"))
      if (IsIndexFileName(name))
        if (auto r = LoadIndex(Base() + name); r && r->FileName == stored) return name;
    return "";
  }
};

// Scans the four files into the node's base (section 1 of the dotted one
// twice, so it has a dupe).
void ScanFiles(const FettleNode& node) {
  // All posts go into one packet, file after file and section after section, and one scan takes
  // them in.
  testkit::PktBuilder b;
  for (const Posted& f : Files()) {
    auto sections = Sections(f);
    for (size_t s = 0; s < sections.size(); ++s) {
      testkit::PktMessageSpec m;
      m.from = "Ann Poster";
      m.subject = f.name + " [" + std::to_string(s + 1) + "]";
      m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6a0000" + std::to_string(10 + s), sections[s]);
      b.Message(m);
      // The same message once more, with the same id and text, is what gives section 1 of
      // FOO_BAR.ZIP its dupe. That is the one dupe in the statistics.
      if (f.sums && f.name == "foo.bar.zip" && s == 0) b.Message(m);
    }
  }
  b.End();
  b.WriteTo(node.Inbound() + "00000001.pkt");
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

// The damage: an index erased, one cut short, a section file erased, and
// files that are no sections of the base.
struct Damage {
  // Loaded before the damage, so that ExpectSameIndex can compare the rebuilt indexes with what
  // the scan had written.
  std::unique_ptr<TIndexRecord> dotted, longName;  // as they were
  std::string plainLost;                           // the erased section file
};

// The indexes are loaded first, because the names of the files to damage come from them. ASSERT
// can't be used in a function that returns a value, so the check is an EXPECT followed by an early
// return, before anything is erased.
Damage DamageBase(const FettleNode& node) {
  Damage d;
  d.dotted = node.IndexOf("FOO_BAR.ZIP");
  d.longName = node.IndexOf("AVERYLONGFILENAME_TAR.GZ");
  auto plain = node.IndexOf("PLAIN.ZIP");
  EXPECT_TRUE(d.dotted && d.longName && plain);
  if (!d.dotted || !d.longName || !plain) return d;
  std::filesystem::remove(node.Base() + node.IndexFileOf("FOO_BAR.ZIP"));
  const std::string cut = node.Base() + node.IndexFileOf("AVERYLONGFILENAME_TAR.GZ");
  // Half an index can't be loaded, and the run has to count it as bad. The erased index of
  // FOO_BAR.ZIP is in no count at all, since there is no file left to check.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  // PLAIN.ZIP has 34 data lines in two sections. Without the second it can't become complete
  // again, so the tests leave it out where they decode files.
  d.plainLost = plain->FindSection(2)->FileName;
  std::filesystem::remove(node.Base() + d.plainLost);
  // With 300 bytes this one passes the check of a single uue and is counted as good, but no index
  // names it. The 10 bytes of TINY.UUE fail that check. The two thus take different ways to the
  // bad folder.
  WriteFile(node.Base() + "JUNK.UUE", std::string(300, 'j'));
  WriteFile(node.Base() + "TINY.UUE", "0123456789");
  WriteFile(node.Base() + "PHOTO.JPG", "\xFF\xD8 not a section");
  WriteFile(node.Base() + "NOTES.DOC", "notes");
  WriteFile(node.Base() + "$TMPUUE$.$$$", "left over by a run that stopped");
  return d;
}

// The arguments follow the printed lines: index good, bad and erased, then uue good, bad and lost,
// then dupe good, bad and lost. Numbers are set right in five columns, so 8 becomes four spaces
// and "8". A value may have five digits at most, as 5 - s.size() is unsigned.
std::string StatsBlock(int ig, int ib, int ie, int ug, int ub, int ul, int dg, int db, int dl) {
  auto n = [](int v) {
    std::string s = std::to_string(v);
    return std::string(5 - s.size(), ' ') + s;
  };
  return Rule(1) + " Statistics " + Rule(33) + "\r\n" + "INDEX: good: " + n(ig) + ", bad: " + n(ib) +
         ", erased: " + n(ie) + "\r\n" + "UUE:   good: " + n(ug) + ", bad: " + n(ub) +
         ",   lost: " + n(ul) + "\r\n" + "DUPE:  good: " + n(dg) + ", bad: " + n(db) +
         ",   lost: " + n(dl) + "\r\n" + Rule(46) + "\r\n";
}

// Compares whole lines, so the mark and the time in front of the text must match too.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The section files of a complete index, in section order.
std::vector<std::string> SectionPaths(const FettleNode& node, const TIndexRecord& index) {
  std::vector<std::string> paths;
  for (int n = 1; n <= index.TotalSections; ++n) {
    const TSectionRecord* s = index.FindSection(static_cast<uint16_t>(n));
    // One missing section gives an empty list and not a shorter one, so a caller can't decode a
    // file with a hole in it by mistake.
    if (!s) return {};
    paths.push_back(node.Base() + s->FileName);
  }
  return paths;
}

// The file decodes to its original bytes with uudeview and with the
// internal decoder.
void ExpectDecodes(const FettleNode& node, const Posted& f) {
  SCOPED_TRACE(f.name);
  auto index = node.IndexOf(f.stored);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->IsComplete());
  std::vector<std::string> paths = SectionPaths(node, *index);
  ASSERT_FALSE(paths.empty());

  const std::string out = node.Path("decoded-" + f.stored);
  {
    UuDecodeCheck check{};
    platform::BufStream stream(out, platform::OpenMode::kCreate);
    for (const std::string& p : paths) DecodeSectionFile(p, stream, check);
    ASSERT_TRUE(stream.Close());
    // For a file with sum lines the decoder must have confirmed the content itself. For the one
    // without them the comparison of the bytes below has to do.
    EXPECT_TRUE(check.FileOk || !f.sums);
  }
  EXPECT_TRUE(ReadFile(out) == f.data) << "internal decoder";

  if (!testkit::HavePeer("uudeview")) return;
  const std::string dir = node.Path("uudeview-" + f.stored + "/");
  std::filesystem::create_directories(dir);
  std::vector<std::string> args = {"-i", "-o", "-q", "-p", dir};
  args.insert(args.end(), paths.begin(), paths.end());
  auto r = testkit::RunProcess("uudeview", args);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Uudeview names its output after the begin line, so the posted name is needed here and not the
  // stored one.
  EXPECT_TRUE(ReadFile(dir + f.name) == f.data) << "uudeview";
}

// The built decode turns every complete file of the base into its
// original bytes.
void ExpectDecodeRestores(const FettleNode& node, const std::vector<std::string>& complete) {
  // Callers run this last, because it gives the node a new configuration with the paths that
  // decode needs.
  for (const char* sub : {"files", "tmp", "dupes"}) std::filesystem::create_directories(node.Path(sub));
  node.Configure({"TEMP_PATH " + node.Path("tmp/"), "RESULT_PATH " + node.Path("files/"),
                  "DUPE_PATH " + node.Path("dupes/"), "DECODERPARAMS -o %F %S", "DIZINFO NO"});
  std::vector<std::string> vars = {"VELDRIM_DIR=" + node.Dir(),
                                   std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
  auto r = testkit::RunProcess(testkit::BinPath("decode"), {"-Run", "-NoColor"}, vars, node.Dir());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Collects the results by content, so the names under which decode stores them don't matter. A
  // count of 1 shows that a file was restored and also that it didn't come out twice.
  std::multiset<std::string> decoded;
  for (const std::string& name : node.List("files"))
    decoded.insert(ReadFile(node.Path("files/") + name));
  for (const Posted& f : Files()) {
    if (std::find(complete.begin(), complete.end(), f.stored) != complete.end()) {
      EXPECT_EQ(decoded.count(f.data), 1u) << f.name << "\n" << r.out;
    }
  }
}

// The rebuilt index holds what the scanner had registered; group and
// sizes may differ.
void ExpectSameIndex(const TIndexRecord& was, const TIndexRecord& now) {
  SCOPED_TRACE(was.FileName);
  EXPECT_EQ(now.FileName, was.FileName);
  EXPECT_EQ(now.Area, was.Area);
  EXPECT_EQ(now.MsgFrom, was.MsgFrom);
  EXPECT_EQ(now.MsgTo, was.MsgTo);
  EXPECT_EQ(now.MsgDate, was.MsgDate);
  EXPECT_EQ(now.TotalSections, was.TotalSections);
  ASSERT_EQ(now.Sections.size(), was.Sections.size());
  // Sections are matched by number, so the order in which the rebuilt index lists them may differ.
  // Of the dupes just their number is compared.
  for (const auto& s : was.Sections) {
    const TSectionRecord* n = now.FindSection(static_cast<uint16_t>(s->SectionNo));
    ASSERT_TRUE(n) << s->SectionNo;
    EXPECT_EQ(n->MsgTime, s->MsgTime);
    EXPECT_EQ(n->FromSum, s->FromSum);
    EXPECT_EQ(n->Dupes.size(), s->Dupes.size());
  }
}

class FettleRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    ScanFiles(node_);
    damage_ = DamageBase(node_);
    // The repair tests need a section file of more than 65000 bytes, to show that a large one is
    // not taken for bad or cut. This stops the test if the sample or its header ever gets smaller.
    ASSERT_GT(std::filesystem::file_size(node_.Base() + BigSection()), 65000u);
  }
  std::string BigSection() const {
    auto big = node_.IndexOf("BIG.BIN");
    return big ? big->Sections[0]->FileName : "";
  }
  FettleNode node_;
  Damage damage_;
};

TEST_F(FettleRepair, CheckOnlyChangesNothing) {
  const Snapshot before = node_.Take();
  // Under -Check both commands must report the same numbers: REINDEX too goes through the existing
  // indexes here and removes none of them.
  for (const char* command : {"CHECK", "REINDEX"}) {
    SCOPED_TRACE(command);
    auto r = node_.Fettle({command, "-Check", "-NoColor"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(node_.Take() == before);
    // Good indexes are those of BIG.BIN and PLAIN.ZIP, the bad one is the cut index, and none is
    // erased. Of the 8 good uue, 7 are the sections left of 8 and one is JUNK.UUE. TINY.UUE is the
    // bad one, and the erased section of PLAIN.ZIP is the lost one.
    EXPECT_NE(r.out.find(StatsBlock(2, 1, 0, 8, 1, 1, 1, 0, 0)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Bad uue detected: TINY.UUE\r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Removing existing indexes"), std::string::npos);
    auto log = node_.LogLines();
    EXPECT_TRUE(Has(log, "$ 12:00:00  Bad uue detected: TINY.UUE"));
    EXPECT_TRUE(Has(log, "= 12:00:00  Uue: good: 8, bad: 1, lost: 1"));
  }
}

TEST_F(FettleRepair, CheckRebuildsWhatIsLostAndMovesOnlyWhatIsNoSection) {
  const std::string big = BigSection();
  // Kept from before the run, to show at the end that the large section file stayed in the base
  // unchanged.
  const std::string bigBytes = ReadFile(node_.Base() + big);
  auto r = node_.Fettle({"CHECK", "-NoColor"});
  ASSERT_EQ(r.exitCode, 0) << r.out;

  const std::string head = "* Fettle/DPMI UUE base repair utility v1.5 (c) The Veldrim developers\r\n";
  // With position 0 rfind looks at the start alone, so the banner must be the first output. The
  // texts in the loop below may stand anywhere, and their order is not checked.
  EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  for (const std::string& want : std::vector<std::string>{
           "\r\nCHECK mode.\r\n\n",
           kMark + " Loading & checking indexes...\r\n",
           "Bad index detected: AVERYLONGFILENAME_TAR.j00\r\n",
           "Ok, 2 indexes checked.\r\n",
           kMark + " Erasing bad indexes... 1 bad indexes erased.\r\n",
           kMark + " Loading & checking uue...\r\nBad uue detected: TINY.UUE\r\nOk, 8 uue checked.\r\n",
           kMark + " Loading & checking dupes...\r\nOk, 1 dupe(s) checked.\r\n",
           kMark + " Searching for lost indexes...\r\n",
           "\r100% Ok.\r\n",
           kMark + " Moving lost files to bad folder...\r\n",
           StatsBlock(2, 1, 1, 8, 1, 1, 1, 0, 0) + kMark + " Done.\r\n",
       })
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;

  auto log = node_.LogLines();
  ASSERT_GE(log.size(), 2u);
  // The log was emptied before the run and the header is its second line, hence the check of the
  // size above. The date and all the times come from the fixed clock.
  EXPECT_EQ(log[1], "----------  30/11/26, * Fettle/DPMI v1.5 (c) The Veldrim developers");
  for (const char* want : {
           "+ 12:00:00  * CHECK mode *", "+ 12:00:00  Checking indexes.",
           "! 12:00:00  Bad index: AVERYLONGFILENAME_TAR.j00", "= 12:00:00  2 indexes checked.",
           "+ 12:00:00  Erasing bad indexes.", "= 12:00:00  1 bad indexes erased.",
           "$ 12:00:00  Moved bad uue: TINY.UUE", "= 12:00:00  8 uue checked.",
           "= 12:00:00  1 dupe(s) checked.", "+ 12:00:00  Lost $TMPUUE$.$$$ -> bad",
           "+ 12:00:00  Lost JUNK.UUE -> bad",
           "= 12:00:00  Indexes: good: 2, bad: 1, erased: 1",
           "= 12:00:00  Uue: good: 8, bad: 1, lost: 1",
           "= 12:00:00  Dupe: good: 1, bad: 0, lost: 0", "----------  30/11/26, Done."})
    EXPECT_TRUE(Has(log, want)) << want;

  // What is no section of the base went to the bad folder whole, under
  // BAD_n.UUE names; what an index names, and what is no base file, stayed.
  std::multiset<std::string> bad, want = {std::string(300, 'j'), "0123456789",
                                          "left over by a run that stopped"};
  // The number in a BAD_n name depends on the order of the moves, so the contents are compared as
  // a set and the names just by their form.
  for (const std::string& name : node_.List("bad")) {
    EXPECT_TRUE(name.starts_with("BAD_") && name.ends_with(".UUE")) << name;
    bad.insert(ReadFile(node_.Path("bad/") + name));
  }
  EXPECT_EQ(bad, want);
  EXPECT_EQ(ReadFile(node_.Base() + "PHOTO.JPG"), "\xFF\xD8 not a section");
  EXPECT_EQ(ReadFile(node_.Base() + "NOTES.DOC"), "notes");
  EXPECT_TRUE(ReadFile(node_.Base() + big) == bigBytes);
  EXPECT_FALSE(testkit::Exists(node_.Base() + "$TMPUUE$.$$$"));

  auto dotted = node_.IndexOf("FOO_BAR.ZIP");
  auto longName = node_.IndexOf("AVERYLONGFILENAME_TAR.GZ");
  ASSERT_TRUE(dotted && longName);
  ExpectSameIndex(*damage_.dotted, *dotted);
  ExpectSameIndex(*damage_.longName, *longName);
  // PLAIN.ZIP is left out because its second section is gone. The other three must decode from
  // their rebuilt or untouched indexes.
  for (const Posted& f : Files())
    if (f.stored != "PLAIN.ZIP") ExpectDecodes(node_, f);

  // A second check finds nothing to do.
  const Snapshot after = node_.Take();
  auto again = node_.Fettle({"CHECK", "-NoColor"});
  ASSERT_EQ(again.exitCode, 0) << again.out;
  // Now there are four good indexes, with the erased and the cut one rebuilt. The 7 good uue are
  // the real sections, since JUNK.UUE and TINY.UUE have left the base. The lost section of
  // PLAIN.ZIP is still reported, because its index goes on naming it.
  EXPECT_NE(again.out.find(StatsBlock(4, 0, 0, 7, 0, 1, 1, 0, 0)), std::string::npos) << again.out;
  EXPECT_TRUE(node_.Take() == after);
  ExpectDecodeRestores(node_, {"FOO_BAR.ZIP", "AVERYLONGFILENAME_TAR.GZ", "BIG.BIN"});
}

TEST_F(FettleRepair, ReindexRebuildsEveryCompleteFile) {
  auto r = node_.Fettle({"REINDEX", "-NoColor"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\r\nREINDEX mode.\r\n\n" + kMark + " Removing existing indexes...Ok\r\n"),
            std::string::npos)
      << r.out;
  // The old indexes are removed first, so the index counts are all 0. Nothing is lost either: a
  // section counts as lost when an index names it, and no index is left to name the erased one.
  EXPECT_NE(r.out.find(StatsBlock(0, 0, 0, 8, 1, 0, 1, 0, 0)), std::string::npos) << r.out;
  EXPECT_TRUE(Has(node_.LogLines(), "+ 12:00:00  * REINDEX mode *"));
  for (const Posted& f : Files())
    if (f.stored != "PLAIN.ZIP") ExpectDecodes(node_, f);
  // The section that is left is enough for an index but not for a complete one, so REINDEX keeps a
  // partial file and doesn't drop it.
  auto plain = node_.IndexOf("PLAIN.ZIP");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->IsComplete());
  // The big section's whole size, not cut to 16 bits.
  auto big = node_.IndexOf("BIG.BIN");
  ASSERT_TRUE(big);
  // In a rebuilt index the size is that of the whole section file, header included.
  EXPECT_EQ(static_cast<uintmax_t>(big->Sections[0]->Size),
            std::filesystem::file_size(node_.Base() + big->Sections[0]->FileName));
  ExpectDecodeRestores(node_, {"FOO_BAR.ZIP", "AVERYLONGFILENAME_TAR.GZ", "BIG.BIN"});
}

// Every rename, create, write and replace of a CHECK failing in turn, with
// the bad folder on another file system (moves there are copies): no file's
// content is lost and no index names a missing file, whatever the run's end.
TEST(FettleFaults, NoFileLostAndNoIndexNamesAMissingFile) {
  struct stat shm {};
  if (stat("/dev/shm", &shm) != 0) GTEST_SKIP() << "no /dev/shm";
  int stopped = 0;
  // Four operations with n from 1 to 5 make 20 runs. Each gets a node, a scan and damage of its
  // own, so a fault can't carry over into the next run.
  for (const char* op : {"rename", "create", "write", "replace"}) {
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(std::string(op) + ":" + std::to_string(n));
      FettleNode node;
      // The process id keeps test processes that run side by side apart. The folder is cleared
      // before use as well as after it, in case an earlier process with this id stopped halfway.
      const std::string badDir = "/dev/shm/veldrim-fettle-" + std::to_string(getpid()) + "/";
      std::filesystem::remove_all(badDir);
      std::filesystem::create_directories(badDir);
      node.Configure({"BAD_PATH " + badDir});
      ScanFiles(node);
      const Damage damage = DamageBase(node);
      // Indexes are left out because CHECK may rewrite or erase them. The rest is compared by
      // content without names, since a moved file gets a new one. As a multiset it also shows a
      // file that is there twice, such as a copy whose source was not erased.
      auto contents = [&] {
        std::multiset<std::string> all;
        for (const auto& [name, data] : node.Take())
          if (!IsIndexFileName(name)) all.insert(data);
        // Take reads the node's own folders, so the bad folder on the other file system has to be
        // added here.
        for (const std::string& name : testkit::ListDir(badDir)) all.insert(ReadFile(badDir + name));
        return all;
      };
      const auto before = contents();
      auto r = node.Fettle({"CHECK", "-NoColor"},
                           {"VELDRIM_TEST_FAULT=" + std::string(op) + ":" + std::to_string(n)});
      if (r.exitCode != 0) ++stopped;
      EXPECT_EQ(contents(), before) << r.out;
      for (const std::string& name : node.List("base")) {
        if (!IsIndexFileName(name)) continue;
        auto index = LoadIndex(node.Base() + name);
        // Whatever the fault, each index still in the base must load. The one that was cut short
        // must therefore be gone or rebuilt by the end of the run, and a failed write may not
        // leave half an index behind.
        ASSERT_TRUE(index) << name;
        for (const auto& s : index->Sections) {
          // The index of PLAIN.ZIP named this file before the run too, so its absence is part of
          // the damage and not of the fault.
          if (s->FileName == damage.plainLost) continue;  // erased before the run
          EXPECT_TRUE(testkit::Exists(node.Base() + s->FileName)) << name << " " << s->FileName;
          for (const auto& d : s->Dupes)
            EXPECT_TRUE(testkit::Exists(node.Base() + d->FileName)) << name << " " << d->FileName;
        }
      }
      std::filesystem::remove_all(badDir);
    }
  }
  // Without this the test could pass with no fault having had an effect, for example if the
  // variable were no longer read.
  EXPECT_GT(stopped, 0);  // some failures are index writes, which stop the run
}

// PURGE on a base of single-section posts whose index times are set by touch.
class FettlePurge : public ::testing::Test {
 protected:
  // More than a file has sections; Post cuts it down to the real number. The 2000 bytes make 45
  // data lines and so three sections, and with `present` at 1 a file stays incomplete.
  static constexpr size_t kAll = 99;
  // Posts name with `present` of its sections (section 1 twice, so it
  // has a dupe).
  void Post(testkit::PktBuilder& b, const std::string& name, size_t present) {
    auto sections = poster::PostFile(name, poster::SampleData(2000, 7), 20);
    for (size_t s = 0; s < std::min(present, sections.size()); ++s) {
      testkit::PktMessageSpec m;
      m.subject = name;
      m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6b000001", sections[s]);
      b.Message(m);
      if (s == 0) b.Message(m);
    }
  }
  // Sets the time in UTC, the zone Fettle runs in here. With another zone a time near midnight
  // could fall on a different day than the test means.
  void Touch(const std::string& path, const std::string& when) {
    auto r = testkit::RunProcess("touch", {"-d", when, path}, {"TZ=UTC"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  void Build(const std::vector<std::pair<std::string, size_t>>& posts) {
    testkit::PktBuilder b;
    for (const auto& [name, present] : posts) Post(b, name, present);
    b.End();
    b.WriteTo(node_.Inbound() + "00000002.pkt");
    ASSERT_EQ(node_.Scan().exitCode, 0);
  }
  FettleNode node_;
};

TEST_F(FettlePurge, ErasesIncompleteFilesFromTheirDayOn) {
  Build({{"old.zip", 1}, {"young.zip", 1}, {"done.zip", kAll}});
  auto old = node_.IndexOf("OLD.ZIP");
  ASSERT_TRUE(old);
  // The names of the section and its dupe are read from this record after the purge, so both must
  // be there. The record is loaded before the run, as the index is gone afterwards.
  ASSERT_EQ(old->Sections[0]->Dupes.size(), 1u);
  // The clock stands at 30 Nov 26, 12:00; DAYS2KEEP is 25.
  Touch(node_.Base() + node_.IndexFileOf("OLD.ZIP"), "2026-11-05 23:59:00");
  // Whole days count, not hours: 30 Nov less 25 days is 5 Nov, so OLD.ZIP, touched on that day at
  // 23:59, goes, although just 24 and a half days have passed. One minute later it is 6 Nov, and
  // YOUNG.ZIP stays.
  Touch(node_.Base() + node_.IndexFileOf("YOUNG.ZIP"), "2026-11-06 00:00:00");
  // Far older than the limit, but all its sections are there, and a complete file is kept at any
  // age.
  Touch(node_.Base() + node_.IndexFileOf("DONE.ZIP"), "2026-01-01 00:00:00");
  // Its name makes it an index, so it is among the 4 checked, but it can't be loaded. PURGE has to
  // report it and leave it alone, old as it is.
  WriteFile(node_.Base() + "DAMAGED.J00", "no index");
  Touch(node_.Base() + "DAMAGED.J00", "2026-01-01 00:00:00");
  // Has to be looked up now, because IndexFileOf finds the name by reading the index that the run
  // will erase.
  const std::string oldIndex = node_.IndexFileOf("OLD.ZIP");

  auto r = node_.Fettle({"PURGE", "-Check", "-NoColor"});  // -Check is no matter here
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("\r\nPURGE mode.\r\n\n" + kMark + " Purging UUE base...\r\nPurging OLD.ZIP...\r\n" +
                       kMark + " Checked: 4, purged: 1 indexes, Ok.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(testkit::Exists(node_.Base() + oldIndex));
  EXPECT_FALSE(testkit::Exists(node_.Base() + old->Sections[0]->FileName));
  EXPECT_FALSE(testkit::Exists(node_.Base() + old->Sections[0]->Dupes[0]->FileName));
  EXPECT_TRUE(node_.IndexOf("YOUNG.ZIP"));
  EXPECT_TRUE(node_.IndexOf("DONE.ZIP"));
  EXPECT_TRUE(testkit::Exists(node_.Base() + "DAMAGED.J00"));
  auto log = node_.LogLines();
  EXPECT_TRUE(Has(log, "+ 12:00:00  * PURGE mode *"));
  EXPECT_TRUE(Has(log, "+ 12:00:00  Purged OLD.ZIP (" + node_.Base() + oldIndex + "), 25"));
  EXPECT_TRUE(Has(log, "! 12:00:00  Bad index detected (DAMAGED.J00)! Base repair highly recommended."));
  EXPECT_TRUE(Has(log, "= 12:00:00  Checked: 4, purged: 1 indexes, Ok."));
}

TEST_F(FettlePurge, AFileThatCantBeErasedKeepsItsIndex) {
  Build({{"old.zip", 1}});
  const std::string index = node_.IndexFileOf("OLD.ZIP");
  Touch(node_.Base() + index, "2026-10-01 00:00:00");
  // The first erase of the run fails. The index must then stay, since it alone tells the next run
  // which files belong to OLD.ZIP. The run itself still ends with 0 and notes the error in the
  // log.
  auto r = node_.Fettle({"PURGE", "-NoColor"}, {"VELDRIM_TEST_FAULT=erase:1"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Checked: 1, purged: 0 indexes, Ok."), std::string::npos) << r.out;
  EXPECT_TRUE(testkit::Exists(node_.Base() + index));
  EXPECT_TRUE(Has(node_.LogLines(), "  12:00:00  Error."));
  // The next run, with nothing in the way, finishes the job.
  r = node_.Fettle({"PURGE", "-NoColor"});
  EXPECT_NE(r.out.find("Checked: 1, purged: 1 indexes, Ok."), std::string::npos) << r.out;
  // The exact list shows that the section, its dupe and the index have all gone, with no file left
  // behind from the run that failed.
  EXPECT_EQ(node_.List("base"), std::vector<std::string>{kBaseLockName});  // scan's lock stays
}

TEST(FettleCommandLine, UsageUnknownWordsAndBadPathEndWith255) {
  FettleNode node;
  const std::string banner =
      "* Fettle/DPMI UUE base repair utility v1.5 (c) The Veldrim developers\r\n";
  const std::string usage = "\n\rSyntax: FETTLE.EXE <Command> [<Options>]\r\n"
                            " CHECK        Check UUE base for lost indexes & other errors.\r\n"
                            "  -Check      Check only mode, no changes.\r\n";
  const std::string usageEnd = "  -?,-h     This help\r\nSee the dox for more information...\r\n";

  auto none = node.Fettle({});
  EXPECT_EQ(none.exitCode, 255);
  EXPECT_EQ(none.out.rfind(banner + usage, 0), 0u) << none.out;
  EXPECT_NE(none.out.find(usageEnd), std::string::npos) << none.out;

  auto help = node.Fettle({"CHECK", "-?"});
  EXPECT_EQ(help.exitCode, 255);
  EXPECT_EQ(help.out.rfind(banner + usage, 0), 0u) << help.out;

  // A lower-case h passes the switch check and asks for nothing.
  auto lower = node.Fettle({"PURGE", "-h", "-NoColor"});
  EXPECT_EQ(lower.exitCode, 0) << lower.out;

  // The command is found behind a switch too, and it is echoed as it was typed. The unknown switch
  // below is echoed in upper case.
  auto unknown = node.Fettle({"-NoColor", "Mend"});
  EXPECT_EQ(unknown.exitCode, 255);
  EXPECT_EQ(unknown.out.rfind(banner + "\r\nUnknown command: Mend\r\n" + usage, 0), 0u)
      << unknown.out;

  auto param = node.Fettle({"CHECK", "-Bogus"});
  EXPECT_EQ(param.exitCode, 255);
  // The whole output is compared: a wrong switch gives this one error, with no banner before it
  // and no usage text after it.
  EXPECT_EQ(param.out, "\r\n! Error: Unknown parameter: -BOGUS\r\n\r\n");

  // A prefix selects the switch: -NoColorPlease is -NoColor.
  EXPECT_EQ(node.Fettle({"PURGE", "-NoColorPlease"}).exitCode, 0);

  // Two ways to have no usable bad folder: an empty string here leaves the BAD_PATH line out, and
  // the other value names the base itself. The configuration is written by hand, because the first
  // case needs a file without that line.
  for (const std::string& badPath : {std::string(), node.Base()}) {
    std::string cfg = "UUE_PATH " + node.Base() + "\r\nLOGFILE " + node.Log() + "\r\n";
    if (!badPath.empty()) cfg += "BAD_PATH " + badPath + "\r\n";
    WriteFile(node.Path("VELDRIM.CFG"), cfg);
    // A bad uue that CHECK would move. It must still be in the base after each refused run, next
    // to the lock file.
    WriteFile(node.Base() + "TINY.UUE", "tiny");
    for (const char* command : {"CHECK", "REINDEX"}) {
      auto r = node.Fettle({command, "-NoColor"});
      EXPECT_EQ(r.exitCode, 255) << r.out;
      EXPECT_NE(r.out.find("! Error: BAD_PATH not set or same as UUE_PATH!\r\n"), std::string::npos)
          << r.out;
      EXPECT_EQ(node.List("base"), (std::vector<std::string>{"TINY.UUE", kBaseLockName}));
      EXPECT_TRUE(Has(node.LogLines(), "! 12:00:00  Fatal: BAD_PATH not set or same as UUE_PATH!"));
    }
    // Checking only moves nothing, so it needs no bad folder.
    EXPECT_EQ(node.Fettle({"CHECK", "-Check", "-NoColor"}).exitCode, 0);
  }
}

}  // namespace
