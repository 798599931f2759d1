// The built Latchet in a temporary node: the real archivers and the real
// scan, the argument recorder where a program only has to be seen running.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/e2e/utility_run.h"
#include "tests/testkit/pkt_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::kMark;
using e2e::Node;
using testkit::ReadFile;
using testkit::WriteFile;
using Args = std::vector<std::string>;

// A packet with one message carrying tiny.txt in one section.
std::string SectionPacket() {
  // The packet is built in memory and returned as bytes, so a caller chooses the file name.
  // PostFile yields a list of sections; the 11-byte tiny.txt is posted through its first element,
  // which is what StoredSections later reports as TINY.TXT#1.
  testkit::PktBuilder b;
  testkit::PktMessageSpec m;
  m.subject = "tiny.txt";
  m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6a000002",
                             poster::PostFile("tiny.txt", "tiny file\r\n", 40)[0]);
  b.Message(m).End();
  return b.Bytes();
}

// UsageAndErrors compares this with the whole output, so a changed space or line end here fails
// that test.
const std::string kUsage =
    "* LATCHET v1.0 Squish Utility\r\n"
    "\r\nUsing:\r\n"
    "\r\n"
    " LATCHET <arg1> <arg2>, Where:\r\n"
    "\r\n"
    "  <arg1..> - archiver's argument strings\r\n";

// A node whose program directory holds LATCHET.CFG and VELDRIM.CFG; the
// archiver runs in work/, the current directory, where the tosser runs it.
class LatchetRun : public ::testing::Test {
 protected:
  // This writes VELDRIM.CFG only; a test that needs LATCHET.CFG calls the fixture's own Configure.
  // The directory work/ has to exist before Latchet is started in it.
  void SetUp() override {
    node_.Configure();
    fs::create_directories(node_.Path("work"));
  }
  // Takes the text as it is, for setups the two-argument form can't express: a config without
  // SCANNER, or one that includes itself.
  void Configure(const std::string& text) { WriteFile(node_.Path("LATCHET.CFG"), text); }
  // INBOUND is the node's inbound, PARAMS as given, SCANNER as given.
  void Configure(const std::string& scanner, const std::string& params) {
    // The params go in without quoting or escaping, so quotes and a semicolon inside them are left
    // for Latchet's own config reader to interpret.
    Configure("INBOUND " + node_.Inbound() + "\r\nSCANNER " + scanner + "\r\nPARAMS " + params + "\r\n");
  }
  // The recorder writes to the same file whether it plays archiver or scanner, so the number of
  // recorded runs tells how many of them started. Variables of a single test, such as
  // RECORD_ARGS_EXIT or PATH, go after the common ones.
  testkit::ProcResult Latchet(const Args& args, const Args& env = {}) {
    Args vars = {"RECORD_ARGS_FILE=" + Record(), std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock};
    vars.insert(vars.end(), env.begin(), env.end());
    return e2e::RunUtility("Latchet", args, node_.Dir(), node_.Path("work"), vars);
  }
  std::string Record() const { return node_.Path("runs.txt"); }
  // Packs the packet under its bare name (-j drops the directory) and deletes the loose copy,
  // leaving the bundle as its only source. A failure is reported with EXPECT because gtest's
  // ASSERT macros can't be used in a function that returns a value.
  std::string Zip(const std::string& bundleName) {
    WriteFile(node_.Path("0000AAAA.PKT"), SectionPacket());
    const std::string bundle = node_.Inbound() + bundleName;
    auto z = testkit::RunProcess("zip", {"-q", "-j", bundle, node_.Path("0000AAAA.PKT")});
    EXPECT_EQ(z.exitCode, 0) << z.out;
    fs::remove(node_.Path("0000AAAA.PKT"));
    return bundle;
  }
  // No file named PWNED anywhere in the node.
  ::testing::AssertionResult NothingPlanted() const {
    // Snapshot keys a plain file by its bare relative path, so filename() gives exactly the name
    // that a touch run by a shell would have created.
    for (const auto& [path, bytes] : e2e::Snapshot(node_.Dir()))
      if (fs::path(path).filename() == "PWNED") return ::testing::AssertionFailure() << path;
    return ::testing::AssertionSuccess();
  }
  // gtest builds a new fixture object for each test, so no test sees another's inbound, base or
  // record.
  Node node_;
};

TEST_F(LatchetRun, UnzipThenTheRealScannerStoresTheSection) {
  REQUIRE_PEERS("zip", "unzip");
  const std::string bundle = Zip("0000FFFF.SU0");
  Configure(testkit::BinPath("scan"), "-NoColor");
  auto r = Latchet({"unzip", "-o", bundle, "-d", node_.Inbound()});
  ASSERT_EQ(r.exitCode, 0) << r.out;

  const std::string head = "* LATCHET v1.0 Squish Utility\r\n" + kMark + " Running archiver: " +
                           e2e::OnPath("unzip") + " -o " + bundle + " -d " + node_.Inbound() +
                           " \r\n\r\n";
  const std::string middle = "\r\nArchiver errorlevel: 0\r\nUnhandled archives: 1\r\n" + kMark +
                             " Running VELDRIM in scanner mode...\r\n" + kMark +
                             " Params: -NoColor\r\n\r\n* VELDRIM/DPMI v1.5 Scanner part.\r\n";
  const std::string tail = "\r\n" + kMark + " Done. Exiting with errorlevel: 0\r\n";
  EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  // The middle part is searched for instead of compared in place, because unzip's own output comes
  // before it and the scanner's after it.
  const size_t mid = r.out.find(middle);
  ASSERT_NE(mid, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("inflating: " + node_.Inbound() + "0000AAAA.PKT"), std::string::npos);
  EXPECT_NE(r.out.find(kMark + " Done.\r\n", mid), std::string::npos) << "the scanner's own end";
  // Holds only when the last match of tail ends the output. For a missing tail, rfind gives npos
  // and the subtraction wraps to size + 1, which can't equal tail.size() in an output that already
  // holds head and middle.
  EXPECT_EQ(r.out.size() - r.out.rfind(tail), tail.size()) << r.out;

  EXPECT_EQ(e2e::StoredSections(node_.Base()).count("TINY.TXT#1"), 1u);
  EXPECT_TRUE(e2e::BaseIsConsistent(node_.Base()));
}

TEST_F(LatchetRun, TwoBundlesLeftRunNoScanner) {
  // Empty files are enough, since bundles are counted by name. The lower-case .tu3 counts as well
  // and the .PKT does not, which gives the 2 expected below; with one bundle left, as in the unzip
  // test, the scanner does run.
  WriteFile(node_.Inbound() + "0000FFFF.SU0", "");
  WriteFile(node_.Inbound() + "00001111.tu3", "");
  WriteFile(node_.Inbound() + "0000AAAA.PKT", "");  // not a bundle
  e2e::PlantRecorder(node_.Path("scanner"));
  Configure(node_.Path("scanner"), "-NoColor");
  auto r = Latchet({testkit::RecorderPath(), "x", node_.Inbound() + "0000FFFF.SU0"}, {"RECORD_ARGS_EXIT=7"});
  EXPECT_EQ(r.exitCode, 7) << r.out;
  EXPECT_NE(r.out.find("\r\nArchiver errorlevel: 7\r\nUnhandled archives: 2\r\n\r\n" + kMark +
                       " Done. Exiting with errorlevel: 7\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("scanner mode"), std::string::npos);
  auto runs = testkit::RecordedRuns(Record());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Args{testkit::RecorderPath(), "x", node_.Inbound() + "0000FFFF.SU0"}));
}

TEST_F(LatchetRun, DamagedArjMemberStillRunsTheScannerAndPassesOnItsCode) {
  REQUIRE_PEERS("arj");
  const std::string bundle = node_.Inbound() + "0000FFFF.MO0";
  WriteFile(node_.Path("0000AAAA.PKT"), poster::SampleData(3000, 7));
  auto a = testkit::RunProcess("arj", {"a", "-y", "-e", bundle, node_.Path("0000AAAA.PKT")});
  ASSERT_EQ(a.exitCode, 0) << a.out;
  std::string bytes = ReadFile(bundle);
  // XOR with 0xFF flips all eight bits, so the byte differs whatever arj wrote there.
  bytes[bytes.size() / 2] ^= 0xFF;  // inside the stored member
  WriteFile(bundle, bytes);

  e2e::PlantRecorder(node_.Path("scanner"));
  // One line tests two readings of PARAMS. The log shows the text with its double space and quotes
  // but without the semicolon part, while the scanner receives two split arguments, -NoColor and
  // -Two Words.
  Configure(node_.Path("scanner"), "-NoColor  \"-Two Words\" ; cut here");
  auto r = Latchet({"arj", "x", "-y", bundle, node_.Inbound()});
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.out.find("CRC error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Archiver errorlevel: 3\r\nUnhandled archives: 1\r\n" + kMark +
                       " Running VELDRIM in scanner mode...\r\n" + kMark +
                       " Params: -NoColor  \"-Two Words\"\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(kMark + " Done. Exiting with errorlevel: 3\r\n"), std::string::npos);
  auto runs = testkit::RecordedRuns(Record());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Args{node_.Path("scanner"), "-NoColor", "-Two Words"}));
}

TEST_F(LatchetRun, HostileBundleNamesReachTheArchiverAsTheyAre) {
  REQUIRE_PEERS("zip", "unzip");
  // A shell given this name would run touch twice over: once for the $(...) and again if the text
  // were split at the semicolon.
  const std::string bundle = Zip("$(touch PWNED);x.SU0");
  Configure(testkit::BinPath("scan"), "-NoColor");
  auto r = Latchet({"unzip", "-o", bundle, "-d", node_.Inbound()});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(testkit::Exists(node_.Inbound() + "0000AAAA.PKT")) << r.out;
  EXPECT_EQ(e2e::StoredSections(node_.Base()).count("TINY.TXT#1"), 1u);
  EXPECT_TRUE(NothingPlanted());

  // Every kind of name arrives as one literal argument; nothing else runs.
  const Args names = {"a b.SU0", "it's \"q\".MO0", "x;touch PWNED.TU0", "`id`.WE0", "-rf.TH0",
                      "$(id).FR0", "tab\there.SA0"};
  Configure(node_.Path("absent-scanner"), "");
  Args args = {testkit::RecorderPath()};
  args.insert(args.end(), names.begin(), names.end());
  r = Latchet(args);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The real unzip and scanner of the first half write no record and the scanner configured now
  // doesn't exist, so the one run expected is the recorder called as archiver.
  auto runs = testkit::RecordedRuns(Record());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], args);
  EXPECT_TRUE(NothingPlanted());
}

TEST_F(LatchetRun, ProgramsInTheCurrentDirectoryNeverRun) {
  REQUIRE_PEERS("zip", "unzip");
  const std::string bundle = Zip("0000FFFF.SU0");
  e2e::PlantRecorder(node_.Path("work/unzip"));
  e2e::PlantRecorder(node_.Path("work/SCAN"));
  e2e::PlantRecorder(node_.Path("scan"));  // Latchet's own directory holds the scanner
  Configure("INBOUND " + node_.Inbound() + "\r\nPARAMS -NoColor\r\n");  // SCANNER stays SCAN.EXE
  // The empty first element and the dot both mean the current directory, which is work/ with its
  // planted unzip. They stand ahead of the real PATH, so a plain search would pick the planted
  // program.
  const std::string path = std::string("PATH=:.:work:") + std::getenv("PATH");
  auto r = Latchet({"unzip", "-o", bundle, "-d", node_.Inbound()}, {path});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Running archiver: " + e2e::OnPath("unzip") + " "), std::string::npos) << r.out;
  EXPECT_TRUE(testkit::Exists(node_.Inbound() + "0000AAAA.PKT")) << "the real unzip ran";
  // The planted unzip or work/SCAN would add a run of its own or appear as runs[0], so one run of
  // the node's scan rules out both.
  auto runs = testkit::RecordedRuns(Record());
  ASSERT_EQ(runs.size(), 1u) << "only the scanner records";
  EXPECT_EQ(runs[0], (Args{node_.Path("scan"), "-NoColor"}));
}

TEST_F(LatchetRun, AScannerThatCannotRunStillEndsWithTheArchiversCode) {
  Configure(node_.Path("missing/scan"), "-NoColor");
  // The inbound is empty here, and the scanner step is still reached with no bundles left. The 2
  // in the message is the system's code for a file not found; the result stays the archiver's 5.
  auto r = Latchet({testkit::RecorderPath(), "x"}, {"RECORD_ARGS_EXIT=5"});
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_NE(r.out.find(kMark + " Params: -NoColor\r\n\r\nError: Can't run decoder: 2\r\n\r\n" + kMark +
                       " Done. Exiting with errorlevel: 5\r\n"),
            std::string::npos)
      << r.out;
}

TEST_F(LatchetRun, ArchiverKilledBySignalCountsAs128PlusItsNumber) {
  REQUIRE_PEERS("sh");
  Configure(node_.Path("missing/scan"), "");
  // The shell replaces $$ with its own process number and so ends itself with SIGTERM, signal 15:
  // 128 + 15 = 143.
  auto r = Latchet({"sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(r.exitCode, 128 + 15) << r.out;
  EXPECT_NE(r.out.find("Archiver errorlevel: 143\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kMark + " Done. Exiting with errorlevel: 143\r\n"), std::string::npos);
}

TEST_F(LatchetRun, UsageAndErrors) {
  // An archiver name without arguments is treated like an empty command line: usage and exit code
  // 0, not an error.
  for (const Args& args : {Args{}, Args{"unzip"}}) {
    auto r = Latchet(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kUsage);
  }

  auto r = Latchet({"no-such-archiver", "x"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out, "* LATCHET v1.0 Squish Utility\r\nError: Can't find archiver: no-such-archiver\r\n");

  // Found but not a program the system can start.
  WriteFile(node_.Path("junk"), "not a program\n");
  // The execute bit lets the lookup accept the file, so the failure comes only at the start, after
  // the archiver line has been printed.
  fs::permissions(node_.Path("junk"), fs::perms::owner_all);
  r = Latchet({node_.Path("junk"), "x"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.out.find(" \r\n\r\nError: Dos error :"), std::string::npos) << r.out;

  // An INCLUDE loop ends before the archiver runs.
  Configure("INCLUDE " + node_.Path("LATCHET.CFG") + "\r\n");
  r = Latchet({testkit::RecorderPath(), "x"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out, "* LATCHET v1.0 Squish Utility\r\nError: Include nesting too deep: " +
                       node_.Path("LATCHET.CFG") + "\r\n");
  // The recorder would have created this file, so its absence shows that the archiver was not
  // started.
  EXPECT_FALSE(testkit::Exists(Record()));
}

}  // namespace
