// Running the built companion utilities in a temporary node, and the
// argument recorder that stands in for the programs they start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace e2e {

inline const std::string kMark = "\u25A0";  // FEh on the console

// The argument recorder built beside the test binaries.
inline std::string RecorderPath() {
  namespace fs = std::filesystem;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "tools/record_args").string();
}

// A copy of the recorder under another name (an executable file of its own).
inline void PlantRecorder(const std::string& hostPath) {
  namespace fs = std::filesystem;
  fs::copy_file(RecorderPath(), hostPath, fs::copy_options::overwrite_existing);
  fs::permissions(hostPath, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// The recorded runs: for each run its arguments, argument 0 first.
inline std::vector<std::vector<std::string>> RecordedRuns(const std::string& hostPath) {
  std::vector<std::vector<std::string>> runs;
  if (!testkit::Exists(hostPath)) return runs;
  const std::string text = testkit::ReadFile(hostPath);
  size_t at = 0;
  while (at < text.size() && text.compare(at, 4, "run ") == 0) {
    size_t eol = text.find('\n', at);
    int argc = std::stoi(text.substr(at + 4, eol - at - 4));
    at = eol + 1;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
      size_t colon = text.find(':', at);
      size_t len = std::stoul(text.substr(at, colon - at));
      args.push_back(text.substr(colon + 1, len));
      at = colon + 1 + len + 1;
    }
    runs.push_back(args);
  }
  return runs;
}

// The first PATH directory holding an executable name, as the utilities
// find programs; empty when there is none.
inline std::string OnPath(const std::string& name) {
  namespace fs = std::filesystem;
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    i = j + 1;
    if (dir.empty() || dir[0] != '/') continue;
    fs::path p = fs::path(dir) / name;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return "";
}

// Runs a built utility with programDir as its program directory, in cwd.
inline testkit::ProcResult RunUtility(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& programDir, const std::string& cwd,
                                      const std::vector<std::string>& env = {}) {
  std::vector<std::string> vars = {"VELDRIM_DIR=" + programDir, "TZ=UTC"};
  vars.insert(vars.end(), env.begin(), env.end());
  return testkit::RunProcess(testkit::BinPath(program), args, vars, cwd);
}

}  // namespace e2e
