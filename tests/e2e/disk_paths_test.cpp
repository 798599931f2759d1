// The paths the built scan, decode and Fettle print and log, in a node whose
// directories have lower-case names and whose files mix cases: each names
// the file as it is (or was, for one the run erased) spelled on disk, so a
// sysop can paste it into a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"
#include "tests/testkit/golded_export.h"
#include "tests/testkit/pkt_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::DecodeNode;
using testkit::ReadFile;

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Every entry under root as spelled on disk, root itself included;
// directories without their trailing '/'.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> all = {root.substr(0, root.size() - 1)};
  for (const auto& e : fs::recursive_directory_iterator(root)) all.insert(e.path().string());
  return all;
}

// The tokens of text that begin with root in any case: a path runs to a
// blank, a quote or a line end, less the punctuation of the text after it.
std::vector<std::string> PathTokens(const std::string& text, const std::string& root) {
  std::vector<std::string> tokens;
  const std::string up = AsciiUpper(text), upRoot = AsciiUpper(root.substr(0, root.size() - 1));
  for (size_t at = up.find(upRoot); at != std::string::npos; at = up.find(upRoot, at + 1)) {
    size_t end = at;
    while (end < text.size() && std::string_view(" \t\r\n'\"").find(text[end]) == std::string::npos)
      ++end;
    std::string t = text.substr(at, end - at);
    while (!t.empty() && std::string_view(".,:;)").find(t.back()) != std::string::npos) t.pop_back();
    tokens.push_back(t);
  }
  return tokens;
}

// Why the path is not spelled as on disk, or "" when it is: the entry was
// there (before or after the run) in this spelling, or no entry of any case
// was there and its directory is spelled right (a name the program made and
// removed, or names as missing). A mask stands for its directory.
std::string Misspelled(std::string path, const std::set<std::string>& seen) {
  if (path.find_first_of("*?") != std::string::npos) path.erase(path.rfind('/') + 1);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (seen.count(path)) return "";
  for (const std::string& s : seen)
    if (AsciiUpper(s) == AsciiUpper(path)) return "on disk " + s;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "";
  return Misspelled(path.substr(0, slash), seen);
}

// A run of one program: what it printed and what it added to the log,
// checked against the node's entries before and after it.
class PathCheck {
 public:
  explicit PathCheck(const DecodeNode& node) : node_(node) {}

  // What the run printed and logged.
  std::string Run(const std::string& what, const std::function<testkit::ProcResult()>& run) {
    SCOPED_TRACE(what);
    std::set<std::string> seen = Tree(node_.Dir());
    const size_t logAt = testkit::Exists(node_.Log()) ? ReadFile(node_.Log()).size() : 0;
    testkit::ProcResult r = run();
    for (const std::string& s : Tree(node_.Dir())) seen.insert(s);
    const std::string log = testkit::Exists(node_.Log()) ? ReadFile(node_.Log()) : "";
    const std::string logged = log.size() >= logAt ? log.substr(logAt) : log;
    Check("console", r.out, seen);
    Check("log", logged, seen);
    return r.out + logged;
  }
  int checked() const { return checked_; }

 private:
  void Check(const std::string& where, const std::string& text, const std::set<std::string>& seen) {
    for (const std::string& line : e2e::Lines(text))
      for (const std::string& path : PathTokens(line, node_.Dir())) {
        ++checked_;
        const std::string why = Misspelled(path, seen);
        if (!why.empty())
          ADD_FAILURE() << where << ": " << path << " (" << why << ")\n  in: " << line;
      }
  }

  const DecodeNode& node_;
  int checked_ = 0;
};

testkit::ProcResult RunFettle(const DecodeNode& node, std::vector<std::string> args) {
  args.push_back("-NoColor");
  return testkit::RunProcess(testkit::BinPath("Fettle"), args,
                             {"VELDRIM_DIR=" + node.Dir(),
                              std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC"},
                             node.Dir());
}

TEST(DiskPaths, EveryPrintedOrLoggedPathIsSpelledAsOnDisk) {
  DecodeNode node;
  node.ConfigureDecoder({"UPDATEFILESBBS YES", "POSTSTAT MSG 2:5020/100 " + node.Netmail(),
                         "CHECKUUCODE YES", "DAYS2KEEP 1"});
  fs::rename(node.Path("VELDRIM.CFG"), node.Path("Veldrim.cfg"));
  PathCheck check(node);

  check.Run("scan", [&] {
    return node.PostAndScan({{"tools.zip", poster::SampleData(3000, 1), "FILES.UUE", 20},
                             {"Readme.Txt", "read me\r\n"},
                             {"net.txt", "by netmail\r\n", ""}});
  });
  // A base carried from elsewhere: an index and a section file in other
  // cases than the scanner gave them.
  std::string renamed;
  for (const std::string& name : node.List("base")) {
    const std::string stem = name.substr(0, name.size() - 3);
    if (e2e::HasExtension(name, ".J00") && e2e::Contains(ReadFile(node.Base() + name), "TOOLS.ZIP"))
      fs::rename(node.Base() + name, node.Base() + AsciiUpper(stem) + "j00");
    if (renamed.empty() && e2e::HasExtension(name, ".UUE")) {
      renamed = stem + "uue";
      fs::rename(node.Base() + name, node.Base() + renamed);
    }
  }
  const std::string decoded = check.Run(
      "decode", [&] { return node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()}); });
  EXPECT_TRUE(e2e::Contains(decoded, "  \xFE Decode TOOLS.j00 (TOOLS.ZIP)\r\n")) << decoded;
  // The same files again: the dupe check moves them to the dupe directory.
  check.Run("scan again", [&] {
    return node.PostAndScan({{"tools.zip", poster::SampleData(3000, 1), "FILES.UUE", 20}}, 1);
  });
  check.Run("decode a dupe", [&] { return node.Decode({"-Run", "-NoColor"}); });

  // A base for Fettle: an old file, an old one of which one section came,
  // files that are no sections, an index with nothing in it.
  check.Run("scan for fettle", [&] {
    testkit::PktBuilder b;
    testkit::PktMessageSpec m;
    m.subject = "half.zip";
    m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6a0000ff",
                               poster::PostFile("half.zip", poster::SampleData(3000, 3), 20)[0]);
    b.Message(m);
    b.End();
    b.WriteTo(node.Inbound() + "half.pkt");
    return node.PostAndScan({{"old.zip", poster::SampleData(2000, 4), "FILES.UUE", 20}}, 2);
  });
  for (const std::string& name : node.List("base"))
    if (e2e::HasExtension(name, ".J00"))
      fs::last_write_time(node.Base() + name,
                          fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  testkit::WriteFile(node.Base() + "Junk.uue", std::string(300, 'j'));
  testkit::WriteFile(node.Base() + "Notes.Doc", "notes");
  testkit::WriteFile(node.Base() + "broken.j00", "no index");
  check.Run("PURGE", [&] { return RunFettle(node, {"PURGE"}); });
  // Names alone, as the directory holds them.
  const std::string checked = check.Run("CHECK", [&] { return RunFettle(node, {"CHECK"}); });
  for (const char* line : {"Bad index detected: broken.j00\r\n", "  Bad index: broken.j00\r\n",
                           "  Lost Junk.uue -> bad\r\n"})
    EXPECT_TRUE(e2e::Contains(checked, line)) << line << checked;
  for (const char* command : {"REINDEX", "DB_UPDATE", "CHECKBAD"})
    check.Run(command, [&] { return RunFettle(node, {command}); });
  check.Run("DB_UPDATE -Copy", [&] { return RunFettle(node, {"DB_UPDATE", "-Copy"}); });

  testkit::GoldEdMessage m;
  m.lines = poster::PostFile("import.zip", "imported bytes\r\n", 20)[0];
  testkit::WriteFile(node.Path("Export.Txt"), testkit::GoldEdExport({m}));
  check.Run("IMPORT", [&] { return RunFettle(node, {"IMPORT", node.Path("Export.Txt")}); });
  check.Run("IMPORT missing", [&] { return RunFettle(node, {"IMPORT", node.Path("None.Txt")}); });
  EXPECT_GT(check.checked(), 20);
}

}  // namespace
