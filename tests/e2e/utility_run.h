// Running the built companion utilities in a temporary node, with copies
// of the argument recorder standing in for the programs they start.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace e2e {

inline const std::string kMark = "\u25A0";  // FEh on the console

// A copy of the argument recorder under another name (an executable file
// of its own).
inline void PlantRecorder(const std::string& hostPath) {
  namespace fs = std::filesystem;
  fs::copy_file(testkit::RecorderPath(), hostPath, fs::copy_options::overwrite_existing);
  fs::permissions(hostPath, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// Where a program is found along PATH, as the utilities look for it (no
// relative entries); empty when it is nowhere.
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
