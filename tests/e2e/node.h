// A throw-away FidoNet node for end-to-end runs of the built programs: a
// program directory with VELDRIM.CFG, an inbound, a UUE base and a bad
// folder under one temporary directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace e2e {

// The fixed clock of every run: the log's date and times are known.
inline const char kClock[] = "2026-11-30 12:00:00";

class Node {
 public:
  Node() {
    for (const char* sub : {"inbound", "base", "bad"}) std::filesystem::create_directories(Path(sub));
  }
  std::string Path(const std::string& sub) const { return dir_ / sub; }
  std::string Inbound() const { return Path("inbound/"); }
  std::string Base() const { return Path("base/"); }
  std::string Log() const { return Path("scan.log"); }
  std::string ReadyList() const { return Path("ready.lst"); }
  const std::string& Dir() const { return dir_.path(); }

  // VELDRIM.CFG: the paths of this node, then extra lines.
  void Configure(const std::vector<std::string>& extra = {}) const {
    std::string cfg = "UUE_PATH " + Base() + "\r\nBAD_PATH " + Path("bad/") +
                      "\r\nPKT_PATH " + Inbound() + "\r\nLOGFILE " + Log() +
                      "\r\nLOGGING FULL\r\nREADYLIST " + ReadyList() + "\r\n";
    for (const std::string& line : extra) cfg += line + "\r\n";
    testkit::WriteFile(Path("VELDRIM.CFG"), cfg);
  }

  // Runs the built scan with this node as its program directory.
  testkit::ProcResult Scan(const std::vector<std::string>& args = {"-NoColor"},
                           const std::vector<std::string>& env = {}) const {
    std::vector<std::string> vars = {"VELDRIM_DIR=" + Dir(), std::string("VELDRIM_TEST_CLOCK=") + kClock,
                                     "TZ=UTC"};
    vars.insert(vars.end(), env.begin(), env.end());
    return testkit::RunProcess(testkit::BinPath("scan"), args, vars, Dir());
  }

  std::vector<std::string> List(const std::string& sub) const { return testkit::ListDir(Path(sub)); }

 private:
  testkit::TempDir dir_;
};

// Lines of a CR LF text.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace e2e
