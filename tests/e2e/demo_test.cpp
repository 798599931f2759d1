// `make demo` runs tests/demo/run-demo.sh; here it runs into a temporary
// directory, and the node it leaves must hold the posted files: in the base
// after the scan, then decoded into the download areas.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node.h"
#include "tests/testkit/testkit.h"

namespace {

TEST(Demo, ScansAndDecodesTheExampleNode) {
  testkit::TempDir demo;
  auto r = testkit::RunProcess(
      "/bin/bash", {std::string(VELDRIM_SOURCE_DIR) + "/tests/demo/run-demo.sh", VELDRIM_BUILD_DIR},
      {"VELDRIM_DEMO_DIR=" + demo.path()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Received 'GUIDE.TXT' from area 'FILES.UUE'"), std::string::npos) << r.out;

  auto ready = e2e::Lines(testkit::ReadFile(demo / "ready.lst"));
  EXPECT_EQ(ready, (std::vector<std::string>{demo / "base/GUIDE.j00", demo / "base/NODELIST.j00",
                                             demo / "base/NOTES_2026.j00",
                                             demo / "base/README.j00"}));
  // Two packets, each repacked, each original kept as a backup.
  EXPECT_EQ(testkit::ListDir(demo / "inbound"),
            (std::vector<std::string>{"0000demo.BAK", "0000demo.pkt", "0000demp.BAK",
                                      "0000demp.pkt"}));
  const std::string repacked = testkit::ReadFile(demo / "inbound/0000demo.pkt");
  EXPECT_NE(repacked.find("Has anyone seen the new guide?"), std::string::npos);
  EXPECT_EQ(repacked.find("section 1 of file"), std::string::npos);
  EXPECT_EQ(repacked.find("Spam King"), std::string::npos) << "the twit is dropped";

  // The rule's area, an autocreated area, RESULT_PATH for the netmail, the
  // dupe set aside, and the report.
  EXPECT_TRUE(e2e::Contains(testkit::ReadFile(demo / "files/docs/GUIDE.TXT"),
                            "The Veldrim demo guide"));
  EXPECT_TRUE(e2e::Contains(testkit::ReadFile(demo / "areas/FILESUUE/NODELIST.DIFF"),
                            "Nodelist difference"));
  EXPECT_TRUE(e2e::Contains(testkit::ReadFile(demo / "files/NOTES_2026.TXT"), "Release notes"));
  EXPECT_EQ(testkit::ListDir(demo / "dupes"), std::vector<std::string>{"README.TXT"});
  for (const char* list : {"files/docs/FILES.BBS", "areas/FILESUUE/FILES.BBS", "files/FILES.BBS"})
    EXPECT_TRUE(testkit::Exists(demo / list)) << list;
  EXPECT_EQ(testkit::ListDir(demo / "netmail").size(), 1u);
  EXPECT_NE(r.out.find("Scnd: 4, Ok: 4, Bad: 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("...end of report."), std::string::npos) << r.out;
}

// The demo's transcript with what changes from run to run taken out: the
// node's directory, and the owners, permissions and times of `ls -l`.
std::string Normalised(std::string out, std::string demoDir) {
  if (!demoDir.empty() && demoDir.back() == '/') demoDir.pop_back();
  for (size_t at; (at = out.find(demoDir)) != std::string::npos;)
    out.replace(at, demoDir.size(), "<DEMO>");
  static const std::regex kLsLine(
      "^[-dl][rwxsStT-]{9}\\S*[ ]+\\d+[ ]+\\S+[ ]+\\S+[ ]+(\\d+)[ ]+\\w{3}[ ]+\\d+[ ]+[\\d:]+[ ]+(.*)$",
      std::regex::multiline);
  static const std::regex kTotal("^total \\d+$", std::regex::multiline);
  out = std::regex_replace(out, kLsLine, "$2 $1");
  return std::regex_replace(out, kTotal, "total");
}

// Under a fixed clock the demo prints the same transcript every time; the
// expected one is kept beside the demo, so a change in what the scanner
// prints shows here.
TEST(Demo, PrintsTheKnownTranscriptUnderAFixedClock) {
  testkit::TempDir demo;
  auto r = testkit::RunProcess(
      "/bin/bash", {std::string(VELDRIM_SOURCE_DIR) + "/tests/demo/run-demo.sh", VELDRIM_BUILD_DIR},
      {"VELDRIM_DEMO_DIR=" + demo.path(), "VELDRIM_TEST_CLOCK=2026-12-31 12:00:00"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string expected =
      testkit::ReadFile(std::string(VELDRIM_SOURCE_DIR) + "/tests/demo/expected-output.txt");
  EXPECT_EQ(Normalised(r.out, demo.path()), expected);
}

}  // namespace
