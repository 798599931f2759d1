// The programs as cron runs them: a fatal error reaches standard error also
// under -Quiet (it is the run's only trace), an unreadable configuration
// names the file tried, and the README's cron line on a node made from the
// example configuration decodes a file once however often it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"

namespace {

using e2e::Contains;
using e2e::DecodeNode;

// Standard output and standard error come back separately, which the tests here depend on. The
// caller's env is appended to the fixed variables that set the program directory, the clock and
// the time zone.
testkit::SplitProcResult RunProgram(const e2e::Node& node, const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::vector<std::string>& env = {}) {
  std::vector<std::string> vars = {"VELDRIM_DIR=" + node.Dir(),
                                   std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"};
  vars.insert(vars.end(), env.begin(), env.end());
  return testkit::RunProcessSplit(testkit::BinPath(program), args, vars, node.Dir());
}

struct Program {
  const char* name;
  std::vector<std::string> args;  // the cron call, without -Quiet
};
// The error tests run against each of these, so a program added here is covered by both.
const std::vector<Program> kPrograms = {
    {"scan", {}},
    {"decode", {"-Run"}},
    {"Fettle", {"PURGE"}},
};

// args is a copy, so the shared entries of kPrograms stay as they are while each call adds its own
// switch.
std::vector<std::string> With(std::vector<std::string> args, const std::string& more) {
  args.push_back(more);
  return args;
}

TEST(UnattendedRun, FatalErrorsGoToStandardErrorAlsoWhenQuiet) {
  struct Case {
    const char* name;
    std::function<void(DecodeNode&)> make;
    std::string message;  // what follows "! Error: "
  };
  const std::vector<Case> cases = {
      {"mistyped keyword",
       [](DecodeNode& node) { node.ConfigureDecoder({"ERASEAFTERDECODIN YES"}); },
       "Unknown keyword in line ("},
      {"missing UUE_PATH",
       [](DecodeNode& node) {
         node.ConfigureDecoder();
         // The directory goes only after the configuration is written, so the configuration itself
         // is still good and the missing path is what stops the program.
         std::filesystem::remove_all(node.Base());
       },
       "Path not found: "},
  };
  for (const Case& c : cases) {
    for (const Program& p : kPrograms) {
      SCOPED_TRACE(std::string(c.name) + ", " + p.name);
      // A new node for every pair of case and program keeps one run's changes from the next.
      DecodeNode node;
      c.make(node);
      auto quiet = RunProgram(node, p.name, With(p.args, "-Quiet"));
      EXPECT_EQ(quiet.exitCode, 255);
      EXPECT_EQ(quiet.out, "");
      // rfind from position 0 tests for a prefix. Only the start is fixed here, because the rest
      // of the message depends on the case and the node's path.
      EXPECT_EQ(quiet.err.rfind("\r\n! Error: " + c.message, 0), 0u) << quiet.err;
      EXPECT_TRUE(quiet.err.ends_with("\r\n\r\n")) << quiet.err;

      // Without -Quiet the rest keeps its stream.
      auto loud = RunProgram(node, p.name, With(p.args, "-NoColor"));
      EXPECT_EQ(loud.exitCode, 255);
      // -Quiet must not change the error text, and without it the message must not show up on
      // standard output as well.
      EXPECT_EQ(loud.err, quiet.err);
      EXPECT_FALSE(Contains(loud.out, "! Error")) << loud.out;
    }
  }
}

TEST(UnattendedRun, AnUnreadableConfigurationNamesTheFileTried) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    e2e::Node node;  // no VELDRIM.CFG
    auto r = RunProgram(node, p.name, With(p.args, "-Quiet"));
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\r\n! Error: Error reading configuration file!\r\nConfiguration file: " +
                         node.Path("VELDRIM.CFG") + "\r\n\r\n");
  }
}

TEST(UnattendedRun, RunTimeErrorLineGoesToStandardErrorAlsoWhenQuiet) {
  DecodeNode node;
  node.ConfigureDecoder();
  // The variable makes decode end with run-time error 204, and that number must come back as the
  // exit code.
  auto r = RunProgram(node, "decode", {"-Run", "-Quiet"}, {"VELDRIM_TEST_RUNERROR=204"});
  EXPECT_EQ(r.exitCode, 204);
  EXPECT_EQ(r.out, "");
  // The mark FEh, as the console shows it.
  EXPECT_EQ(r.err, "\r\n\u25A0 VELDRIM: Invalid pointer operation at 00000000\r\n\r\n");
}

// The cron line of the README, with the node's directory for /srv/fido.
std::string ReadmeCronLine(const std::string& nodeDir) {
  const std::string readme = testkit::ReadFile(std::string(VELDRIM_SOURCE_DIR) + "/README.md");
  // Group 1 is the command alone, from the scan call to the end of the line, without the five
  // schedule fields. The pattern is literal down to the two spaces, so a change to the README's
  // line may need one here; no match gives an empty string, which the test reports.
  static const std::regex kLine(R"(\*/15 \* \* \* \*  (/srv/fido/veldrim/scan -Quiet && [^\n]*))");
  std::smatch m;
  if (!std::regex_search(readme, m, kLine)) return "";
  return std::regex_replace(m[1].str(), std::regex("/srv/fido"), nodeDir);
}

TEST(UnattendedRun, TheReadmeCronLineDecodesAFileOnce) {
  // The node as `make install NODE=<node>/veldrim` lays it out.
  e2e::Node node;
  const std::string home = node.Path("veldrim");
  // parent_path leaves no trailing slash, so the root can replace /srv/fido directly: with
  // /tmp/x/veldrim as home it is /tmp/x, and /srv/fido/veldrim/scan becomes /tmp/x/veldrim/scan.
  const std::string root = std::filesystem::path(home).parent_path();  // for /srv/fido
  std::filesystem::create_directories(home);
  for (const char* program : {"scan", "decode"})
    std::filesystem::copy_file(testkit::BinPath(program), home + "/" + program);
  std::string cfg = testkit::ReadFile(std::string(VELDRIM_SOURCE_DIR) + "/examples/VELDRIM.CFG");
  // The example configuration and the cron line get the same root, so both speak of this node.
  cfg = std::regex_replace(cfg, std::regex("/srv/fido"), root);
  // The internal decoder works; the outside one named must exist.
  if (!testkit::HaveTool("uudecode"))
    cfg = std::regex_replace(cfg, std::regex("DECODERNAME +uudecode"), "DECODERNAME true");
  testkit::WriteFile(home + "/VELDRIM.CFG", cfg);

  const std::string line = ReadmeCronLine(root);
  ASSERT_FALSE(line.empty()) << "the README's cron line of scan and decode";
  // 9000 bytes make 200 uu lines of 45 bytes; at 60 lines a section that is four sections, the
  // last with 20 lines.
  const std::string data = poster::SampleData(9000, 31);
  testkit::PktBuilder b;
  int serial = 0;
  for (const auto& body : poster::PostFile("GUIDE.TXT", data, 60)) {
    testkit::PktMessageSpec m;
    m.subject = "GUIDE.TXT";
    m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6b0000" + std::to_string(++serial), body);
    b.Message(m);
  }
  // With a single section the test wouldn't show that decode joins several messages into one file.
  ASSERT_GT(serial, 1);
  b.End().WriteTo(node.Inbound() + "0000aaaa.pkt");

  // The first run has the packet to work on; the later two must find nothing new and still
  // succeed. The && passes a failure of scan on as the exit code. Any output fails the test too,
  // since cron would mail it.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    auto r = testkit::RunProcessSplit("/bin/sh", {"-c", line}, {"TZ=UTC"}, node.Dir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
  EXPECT_EQ(testkit::ListDir(node.Path("files/docs")),
            (std::vector<std::string>{"FILES.BBS", "GUIDE.TXT"}));
  // A plain comparison keeps 9000 binary bytes out of the failure message.
  EXPECT_TRUE(testkit::ReadFile(node.Path("files/docs/GUIDE.TXT")) == data);
  auto entries = e2e::FileLines(node.Path("files/docs/FILES.BBS"));
  // A repeated decode could overwrite the file unnoticed, but a second entry in FILES.BBS would
  // give it away.
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& l) { return l.rfind("GUIDE.TXT", 0) == 0; }),
            1)
      << testkit::ReadFile(node.Path("files/docs/FILES.BBS"));
  // Nor may a later run have put another copy into the directory for duplicates.
  EXPECT_EQ(testkit::ListDir(node.Path("dupes")), std::vector<std::string>{});
}

}  // namespace
