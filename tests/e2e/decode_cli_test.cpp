// The built decode's command line, start-up checks, statistics, log lines
// and run-time error report, under -NoColor and a fixed clock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;
using e2e::DecodeNode;
using testkit::ReadFile;

const std::string kMark = "\u25A0";  // FEh on the console
// The 79 copies are appended in a loop because the character takes several bytes in UTF-8, while
// the repeat constructor of std::string repeats a single char only.
const std::string kRule = [] {
  std::string s;
  for (int i = 0; i < 79; ++i) s += "\u2500";  // C4h on the console
  return s;
}();
const std::string kBanner = "* VELDRIM/DPMI v1.5 Decoder part.\r\n";

// The size test has to come first: the subtraction is unsigned, so with a two-byte text and a
// three-byte end it would wrap and compare would throw std::out_of_range. An empty end matches any
// text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The help is expected both when it is asked for and when /RUN is left out, with exit code 255
// either way. -Quiet drops the banner but not the help.
TEST(DecodeCli, HelpUnknownParameterAndQuiet) {
  DecodeNode node;
  node.ConfigureDecoder();
  struct Case {
    std::vector<std::string> args;
    bool banner;
  } cases[] = {{{}, true}, {{"/RUN", "-?"}, true}, {{"-run", "/H"}, true}, {{"-Quiet"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    auto r = node.Decode(c.args);
    EXPECT_EQ(r.exitCode, 255);
    // rfind from position 0 can match only at the very start, so this is a prefix test. Without
    // the banner the output must begin right at the "\n\r" before Syntax.
    EXPECT_EQ(r.out.rfind(std::string(c.banner ? kBanner : "") +
                              "\n\rSyntax: DECODE.EXE /RUN [<IndexName>] [<Options>]\r\n where:\r\n"
                              " IndexName      Name of info file to decode\r\n",
                          0),
              0u)
        << r.out;
    EXPECT_TRUE(EndsWith(r.out, "This help\r\n\r\nSee the dox for more information...\r\n")) << r.out;
    // None of the argument lists above has -NoColor, yet no escape byte may appear.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  }
  // The output is compared whole below, so neither the banner nor the help may accompany this
  // error.
  auto unknown = node.Decode({"/RUN", "-X"});
  EXPECT_EQ(unknown.exitCode, 255);
  EXPECT_EQ(unknown.out, "\r\n! Error: Unknown parameter: -X\r\n\r\n");
  EXPECT_FALSE(testkit::Exists(node.Log())) << "nothing ran far enough to log";
}

// Each case runs on a fresh node, and its fatal message must be the last thing printed. The first
// ten cases must fail before any log file exists, the last two after the log is opened.
TEST(DecodeCli, StartUpChecksAreFatalInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> config;
    std::vector<std::string> env;
    std::string message;
    bool logged;  // after the log is opened
  } cases[] = {
      {"no temporary directory", {"TEMP_PATH"}, {"TEMP=", "TMP=", "TMPDIR="},
       "You must define %TEMP% environment var. or TEMP_PATH config keyword!", false},
      {"no result path", {"RESULT_PATH"}, {}, "Result path cannot be empty!", false},
      {"no decoder parameters", {"DECODERPARAMS"}, {}, "You must define DecoderParams!", false},
      {"bad path is the result path", {"BAD_PATH @FILES@"}, {},
       "Bad path incorrect! Redefine it! ('@FILES@')", false},
      {"no TIC template", {"TICMODE HATCH 2:5020/100", "HATCHTEMPLATE nosuch.tpl"}, {},
       "TIC or HATCH template not found!", false},
      {"no process list", {"PROCESSFILE nosuch.lst", "DIZINFO YES", "COMPRESSFILE @DIR@C.LST"},
       {}, "Not found: nosuch.lst", false},
      {"no compress list", {"DIZINFO YES", "COMPRESSFILE @DIR@nosuch.lst"}, {},
       "Not found: @DIR@nosuch.lst", false},
      {"no decoder", {"DECODERNAME nosuch-decoder"}, {},
       "External decoder 'nosuch-decoder' not found!", false},
      {"no alternative decoder", {"ALTDECODERNAME /no/such/uudeview"}, {},
       "External decoder '/no/such/uudeview' not found!", false},
      {"descriptions in the result path", {"COPYDESCRIPTION YES @FILES@"}, {},
       "Description and Result pathes can't be the same!", false},
      {"report without netmail area", {"POSTSTAT MSG 2:5020/100"}, {},
       "You must define netmail area!", true},
      {"dupe check without dupe path", {"DUPE_PATH", "DUPECHECK MOVE"}, {},
       "You must define dupe path!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeNode node;
    auto fill = [&](std::string s) {
      for (auto [from, to] : {std::pair<std::string, std::string>{"@FILES@", node.Files()},
                              {"@DIR@", node.Dir()}}) {
        // The search restarts from the beginning after each replacement, so it ends only as long
        // as the path put in doesn't contain the placeholder itself.
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
      }
      return s;
    };
    std::vector<std::string> config;
    for (const std::string& line : c.config) config.push_back(fill(line));
    // An empty C.LST makes the compress list present in the process list case, leaving nosuch.lst
    // as the only list not found there.
    testkit::WriteFile(node.Dir() + "C.LST", "");
    node.ConfigureDecoder(config);
    auto r = node.Decode({"-Run", "-NoColor"}, c.env);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_TRUE(EndsWith(r.out, "\r\n! Error: " + fill(c.message) + "\r\n\r\n")) << r.out;
    EXPECT_EQ(testkit::Exists(node.DecodeLog()) || testkit::Exists(node.Log()), c.logged);
    if (c.logged) {
      EXPECT_TRUE(Contains(ReadFile(node.Log()), "! 12:00:00  Fatal: " + fill(c.message)));
    }
  }
}

// Three complete files, one incomplete and one broken index in the base.
void FillBase(DecodeNode& node) {
  // These three decode whole and give the Ok count of 3 in the statistics; the half-posted file
  // and the broken index below add one Inc and one Inv, five scanned in all.
  std::vector<e2e::Posting> postings = {
      {"ONE.TXT", "one\r\n"}, {"TWO.BIN", poster::SampleData(20000, 2), "FILES.UUE", 100},
      {"THREE.TXT", "three\r\n", "OTHER.AREA"}};
  ASSERT_EQ(node.PostAndScan(postings).exitCode, 0);
  // Only the first section of a two-section file.
  auto half = poster::PostFile("HALF.BIN", poster::SampleData(9000, 3), 100);
  // half[1] is never posted, so no later scan can complete HALF.BIN. At the usual 45 bytes a
  // uuencoded line, 9000 bytes make 200 lines, two sections of 100.
  testkit::PktBuilder b;
  testkit::PktMessageSpec m;
  m.text = testkit::EchoText("FILES.UUE", "2:5020/1 7a000001", half[0]);
  b.Message(m).End();
  b.WriteTo(node.Inbound() + "0000half.pkt");
  ASSERT_EQ(node.Scan().exitCode, 0);
  // Written after the last scan, so only the decoder meets it; the .J00 extension is what gets it
  // counted as an index.
  testkit::WriteFile(node.Base() + "BROKEN.J00", "not an index");
}

TEST(DecodeCli, StatisticsAndTheirLogLines) {
  DecodeNode node;
  node.ConfigureDecoder();
  FillBase(node);
  auto r = node.Decode({"/RUN", "-NoColor"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
  EXPECT_TRUE(Contains(r.out, "\r\nLogging to: " + node.Log() + "\r\n")) << r.out;
  EXPECT_TRUE(EndsWith(r.out, kRule + "\r\nScnd: 5, Ok: 3, Bad: 0, Inc: 1, Inv: 1, TIC(s): 0, " +
                                  "Redir: 0, DiZ: 0\r\n" + kRule + "\r\n" + kMark + " Done.\r\n"))
      << r.out;
  // Equal arguments to SampleData stand for equal data here. Comparing inside EXPECT_TRUE keeps a
  // mismatch from printing 20000 binary bytes.
  EXPECT_TRUE(ReadFile(node.Files() + "TWO.BIN") == poster::SampleData(20000, 2));

  // The scans logged first; the decoder's run follows them.
  auto log = e2e::FileLines(node.Log());
  auto start = std::find(log.begin(), log.end(), "----------  30/11/26, VELDRIM/DPMI v1.5 Decoder part.");
  ASSERT_LT(start + 4, log.end());
  EXPECT_EQ(start[1], "  12:00:00  * Decoder mode *");
  // The closing lines are addressed from the end of the log, so a line added after "Done." would
  // shift all three.
  EXPECT_EQ(log[log.size() - 3], "= 12:00:00  Scanned: 5, Decoded: 3, Bad: 0, Incomp: 1, Invalid: 1");
  EXPECT_EQ(log[log.size() - 2], "= 12:00:00  TIC(s): 0, Redir: 0, DiZ: 0");
  EXPECT_EQ(log.back(), "----------  30/11/26, Done.");

  // Quiet: nothing on the console, the log lines all the same.
  DecodeNode quiet;
  quiet.ConfigureDecoder();
  FillBase(quiet);
  auto q = quiet.Decode({"/RUN", "-Quiet"});
  EXPECT_EQ(q.exitCode, 0);
  EXPECT_EQ(q.out, "");
  EXPECT_TRUE(Contains(ReadFile(quiet.Log()), "= 12:00:00  TIC(s): 0, Redir: 0, DiZ: 0\r\n"));
}

TEST(DecodeCli, MaskOrListNamesTheBaseForTheRun) {
  DecodeNode node;
  node.ConfigureDecoder();
  ASSERT_EQ(node.PostAndScan({{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}).exitCode, 0);
  // The base moves; the configuration's UUE_PATH is left behind.
  fs::rename(node.Base(), node.Path("moved"));
  // The configured path exists again but is empty, so whatever is decoded must come from the base
  // named on the command line.
  fs::create_directories(node.Base());
  const std::string moved = node.Path("moved/");
  std::string one, two;
  // Which index belongs to which file is learned from the index contents, where the posted name
  // stands as plain text.
  for (const std::string& name : testkit::ListDir(moved)) {
    if (!e2e::HasExtension(name, ".J00")) continue;
    (Contains(ReadFile(moved + name), "ONE.TXT") ? one : two) = name;
  }
  ASSERT_FALSE(one.empty() || two.empty());

  auto r = node.Decode({"/RUN", "-NoColor", moved + "*.j00"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, kMark + " Searching base at '" + moved + "'")) << r.out;
  EXPECT_EQ(ReadFile(node.Files() + "ONE.TXT"), "one\r\n");
  EXPECT_EQ(ReadFile(node.Files() + "TWO.TXT"), "two\r\n");

  // A list: empty lines name nothing, a bare name is taken from the base
  // the line before it named, a long line is held whole.
  fs::remove(node.Files() + "ONE.TXT");
  // Results of the mask run must go, or the checks after the list run would see the old files.
  fs::remove(node.Files() + "TWO.TXT");
  // The 150-character directory name makes the list line long while staying under the usual
  // 255-byte limit for one name.
  const std::string deep = node.Path(std::string(150, 'd') + "/");
  fs::create_directories(deep);
  fs::rename(moved + two, deep + two);
  // Sections are looked for beside their index, so they are copied along; the index of ONE.TXT
  // stays behind and isn't listed.
  for (const std::string& name : testkit::ListDir(moved))
    if (!e2e::HasExtension(name, ".J00")) fs::copy_file(moved + name, deep + name);
  testkit::WriteFile(node.Path("list.lst"), "\r\n" + deep + two + "\r\n   \r\n");
  auto list = node.Decode({"/RUN", "-NoColor", "-C", "-L" + node.Path("list.lst")});
  ASSERT_EQ(list.exitCode, 0) << list.out;
  EXPECT_EQ(ReadFile(node.Files() + "TWO.TXT"), "two\r\n");
  EXPECT_FALSE(testkit::Exists(node.Files() + "ONE.TXT"));
  EXPECT_TRUE(Contains(list.out, "Scnd: 1, Ok: 1")) << list.out;

  // A missing list isn't fatal, unlike the missing files in the start-up checks: the run ends
  // normally with nothing scanned.
  auto none = node.Decode({"/RUN", "-NoColor", "-L" + node.Path("no-such.lst")});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_TRUE(Contains(none.out, "Scnd: 0, Ok: 0")) << none.out;
}

TEST(DecodeCli, RunTimeErrorEndsWithItsNumberAndAFinishedReport) {
  DecodeNode node;
  testkit::TempDir shared;
  chmod(shared.path().c_str(), 01777);
  node.ConfigureDecoder({"TEMP_PATH " + shared.path(), "UPDATEFILESBBS YES",
                         "POSTSTAT MSG 2:5020/100 " + node.Netmail()});
  ASSERT_EQ(node.PostAndScan({{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}).exitCode, 0);
  // One line for each posted file; the list then serves as the -L argument, giving the run two
  // files to work through.
  auto ready = e2e::FileLines(node.ReadyList());
  ASSERT_EQ(ready.size(), 2u);

  auto r = node.Decode({"/RUN", "-NoColor", "-L" + node.ReadyList()},
                       {"VELDRIM_TEST_RUNERROR=204"});
  EXPECT_EQ(r.exitCode, 204) << r.out;
  EXPECT_TRUE(EndsWith(r.out, "\r\n" + kMark + " VELDRIM: Invalid pointer operation at 00000000\r\n\r\n"))
      << r.out;
  EXPECT_EQ(ReadFile(node.Path("uu_error.log")),
            "VELDRIM: Invalid pointer operation at 00000000\r\n");
  // The file placed before the error is reported, and the report has its end.
  auto msgs = testkit::ListDir(node.Netmail());
  ASSERT_EQ(msgs.size(), 1u);
  const std::string msg = ReadFile(node.Netmail() + msgs[0]);
  EXPECT_TRUE(Contains(msg, "\r\n...end of report.\r\n--- VELDRIM v1.5/DPMI\r\n")) << msg;
  // The two sides are equal only when exactly one name is in the report; both or neither fails.
  // Which file came first is left open.
  EXPECT_EQ(Contains(msg, "ONE.TXT"), !Contains(msg, "TWO.TXT")) << "one file only";
  EXPECT_EQ(testkit::ListDir(shared.path()), std::vector<std::string>{})
      << "the private temporary directory is removed";
}

}  // namespace

namespace {

// While another run holds the base's lock, decode waits and places nothing;
// once the lock is free it does its work.
TEST(DecodeCli, WaitsForAnotherRunOnTheBase) {
  DecodeNode node;
  node.ConfigureDecoder();
  // The scan must finish before the lock is taken, since it would wait for the same lock.
  ASSERT_EQ(node.PostAndScan({{"ONE.TXT", "one\r\n"}}).exitCode, 0);
  // An flock lock belongs to the open file description, which an inherited descriptor shares.
  // Without O_CLOEXEC the started decoder could keep the lock alive after the close below and wait
  // for itself.
  int lock = open((node.Base() + "VELDRIM.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  // Started in the background, because a call that waited for the decoder to end would never reach
  // the close that frees the lock.
  const int pid = testkit::StartProcess(
      testkit::BinPath("decode"), {"/RUN", "-NoColor"},
      {"VELDRIM_DIR=" + node.Dir(), std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"},
      node.Dir());
  ASSERT_GT(pid, 0);
  testkit::SleepMicroseconds(500000);  // a run that didn't wait would be done by now
  EXPECT_FALSE(testkit::Exists(node.Files() + "ONE.TXT"));
  // Closing the only descriptor releases the lock and lets the waiting decoder go on.
  close(lock);
  EXPECT_EQ(testkit::WaitProcess(pid), 0);
  EXPECT_EQ(ReadFile(node.Files() + "ONE.TXT"), "one\r\n");
}

}  // namespace
