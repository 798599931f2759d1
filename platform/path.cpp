/*
 * Answers questions about DOS-form paths: how to show one, what its full form is, whether
 * something is there and whether two name the same file. The Env maps names to the host, while
 * ExpandPath works on the text and asks only for the current directory.
 */
#include "platform/path.h"

#include <sys/stat.h>

#include <vector>

#include "platform/env.h"

namespace platform {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string ResolveHostPath(const std::string& dosPath) { return GetEnv()->HostPath(dosPath); }

std::string ShownPath(const std::string& dosPath) {
  if (dosPath.empty()) return dosPath;
  std::string host = GetEnv()->HostPath(dosPath);
  if (host.empty()) return dosPath;  // a drive without its mapping: nothing on disk to follow
  const bool relative = !IsSeparator(dosPath[0]) && !(dosPath.size() >= 2 && dosPath[1] == ':');
  if (relative) {
    const std::string cwd = GetEnv()->CurrentDir();
    // With "/Srv/Fido/" as current directory, "/Srv/Fido/InBound/Mail.PKT" is shown as
    // "InBound/Mail.PKT".
    if (host.compare(0, cwd.size(), cwd) == 0) host.erase(0, cwd.size());
  }
  return host;
}

std::string ExpandPath(const std::string& path) {
  std::string full;
  bool drive = path.size() >= 2 && path[1] == ':';
  if (drive || (!path.empty() && IsSeparator(path[0]))) {
    full = path;
  } else {
    full = GetEnv()->CurrentDir() + path;
  }
  // Drop "." and fold "..", keeping each component's own separator.
  size_t rootLen = drive ? 2 : 0;
  if (rootLen < full.size() && IsSeparator(full[rootLen])) ++rootLen;
  // The root is set apart so that ".." can't remove it: "/../a" gives "/a".
  std::string root = full.substr(0, rootLen);
  std::vector<std::string> parts;  // each with its trailing separator, if any
  for (size_t i = rootLen; i < full.size();) {
    size_t j = i;
    while (j < full.size() && !IsSeparator(full[j])) ++j;
    std::string name = full.substr(i, j - i);
    std::string sep = j < full.size() ? std::string(1, full[j]) : "";
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (name != "." && !name.empty()) {
      // A component leaves together with its own separator, so "a\..\b/c" folds to "b/c" and
      // "a/b/.." to "a/".
      parts.push_back(name + sep);
    }
    i = j + 1;
  }
  std::string out = root;
  for (const std::string& p : parts) out += p;
  return out;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::string ha = GetEnv()->HostPath(a), hb = GetEnv()->HostPath(b);
  if (ha.empty() || hb.empty()) return false;
  struct stat sa, sb;
  bool ea = stat(ha.c_str(), &sa) == 0, eb = stat(hb.c_str(), &sb) == 0;
  // Device and inode identify the file, so hard links to it and links that lead to it compare
  // equal.
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea || eb) return false;
  // Neither exists, so only the folded text can be compared, and case counts in the missing parts.
  return ExpandPath(ha) == ExpandPath(hb);
}

bool PathExists(const std::string& path) {
  uint8_t attr = 0;
  return GetEnv()->GetAttr(path, &attr) == kDosOk;
}

bool FileExists(const std::string& path) {
  uint8_t attr = 0;
  return GetEnv()->GetAttr(path, &attr) == kDosOk && !(attr & (kAttrDirectory | kAttrVolume));
}

bool DirectoryExists(const std::string& path) {
  uint8_t attr = 0;
  return GetEnv()->GetAttr(path, &attr) == kDosOk && (attr & kAttrDirectory);
}

bool NameTaken(const std::string& path) {
  if (PathExists(path)) return true;
  std::string host = GetEnv()->HostPath(path);
  struct stat st;
  // lstat also sees a link whose target is gone.
  return !host.empty() && lstat(host.c_str(), &st) == 0;
}

bool IsOptionArgument(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  size_t last = arg.rfind('/');
  // A single leading slash, as in "/RUN", decides without asking the disk.
  if (last == 0) return true;
  if (FileExists(arg) || DirectoryExists(arg)) return false;
  return !DirectoryExists(arg.substr(0, last + 1));
}

}  // namespace platform
