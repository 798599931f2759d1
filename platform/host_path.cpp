/*
 * Resolves a DOS path in stages of rising cost: an lstat of the path as spelled, a cached look-up
 * of the last component in its directory, then a walk component by component. The directory cache
 * supplies names matched without regard to case. A process-wide memo keeps the directories the
 * walk matched that way, so that the second stage can retry in them.
 */
#include "platform/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/cp866.h"
#include "platform/dir_cache.h"
#include "platform/path.h"

namespace platform {

namespace {

std::string HostCwd() {
  std::vector<char> buf(4096);
  // ERANGE means the buffer is too small, so it doubles; any other failure falls back to the root.
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// lstat doesn't follow links, so a dangling one counts as present.
bool Present(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

// Directories found by ignoring case (a DOS-style UUE_PATH), remembered so
// that every look-up in them doesn't walk the path again. A remembered
// directory holds while each directory where a component was matched by
// case still has the stamp it had then (an exact spelling added later would
// win), and the directory itself still is one.
class DirMemo {
 public:
  struct Check {
    std::string dir;
    DirCache::Stamp stamp;
  };
  bool Get(const std::string& spelled, std::string* real) {
    std::vector<Check> checks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = memo_.find(spelled);
      if (it == memo_.end()) return false;
      *real = it->second.real;
      // The checks are copied so that the stamps are read without holding the lock. real may
      // already be set when the result is false.
      checks = it->second.checks;
    }
    for (const Check& c : checks) {
      DirCache::Stamp now;
      if (!DirCache::StampOf(c.dir, &now) || !(now == c.stamp)) {
        std::lock_guard<std::mutex> lock(mu_);
        memo_.erase(spelled);
        return false;
      }
    }
    return true;
  }
  void Put(const std::string& spelled, const std::string& real, std::vector<Check> checks) {
    std::lock_guard<std::mutex> lock(mu_);
    // Entries only save work, so a full memo is simply emptied; each directory costs one more
    // walk.
    if (memo_.size() >= kMaxEntries) memo_.clear();
    memo_[spelled] = Entry{real, std::move(checks)};
  }

 private:
  static constexpr size_t kMaxEntries = 256;
  struct Entry {
    std::string real;
    std::vector<Check> checks;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Entry> memo_;
};

DirMemo& TheDirMemo() {
  // Never deleted, so it stays usable while static objects are destroyed at exit.
  static DirMemo* memo = new DirMemo;
  return *memo;
}

}  // namespace

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

HostResolved ResolveDos(const std::string& dosPath, bool likelyMissing) {
  HostResolved r;
  std::string base;
  size_t start = 0;
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    std::string var = "VELDRIM_DRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    const char* mapped = getenv(var.c_str());
    if (!mapped || !*mapped) return r;
    base = mapped;
    // "Q:FIDO" and "Q:\FIDO" resolve alike: the empty part before a leading separator is dropped
    // below.
    start = 2;
  } else if (!dosPath.empty() && IsSeparator(dosPath[0])) {
    base = "/";
  } else {
    base = HostCwd();
  }
  if (base.size() > 1 && base.back() == '/') base.pop_back();

  std::vector<std::string> parts;
  for (size_t i = start; i <= dosPath.size();) {
    size_t j = i;
    while (j < dosPath.size() && !IsSeparator(dosPath[j])) ++j;
    std::string part = dosPath.substr(i, j - i);
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  r.ok = true;
  // Paths such as "", "." or "Q:\" name the base itself; leaf stays empty.
  if (parts.empty()) {
    r.host = base;
    r.dir = base;
    r.exists = Present(base);
    return r;
  }

  // Most look-ups name an existing entry exactly as spelled.
  std::string spelled = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) spelled = JoinHost(spelled, parts[i]);
  std::string full = JoinHost(spelled, parts.back());
  if (!likelyMissing && lstat(full.c_str(), &r.st) == 0) {
    r.host = full;
    r.dir = spelled;
    r.leaf = parts.back();
    r.exists = true;
    // For a link, lstat described the link and not its target, so st must not pass for stat() of
    // host.
    r.haveStat = !S_ISLNK(r.st.st_mode);
    return r;
  }

  // Usually only the last component is missing or spelled in another case,
  // in a directory spelled as it is or found before.
  const std::string& leaf = parts.back();
  if (leaf != "..") {
    std::string dir = spelled;
    // The first pass asks the directory as spelled, the second the one remembered for it: with
    // "/Srv/Fido" on disk, "/srv/fido" fails first and the memo then gives "/Srv/Fido".
    for (int pass = 0; pass < 2; ++pass) {
      std::string real;
      bool dirExists = false;
      bool found =
          TheDirCache().Lookup(dir, Cp866UpperString(leaf), &real, &dirExists, &r.dirStamp);
      if (dirExists) {
        r.dirChecked = true;
        r.dir = dir;
        r.leaf = found ? real : leaf;
        r.exists = found;
        r.host = JoinHost(dir, r.leaf);
        return r;
      }
      if (pass == 0 && (parts.size() < 2 || !TheDirMemo().Get(spelled, &dir))) break;
    }
  }
  std::string cur = base;
  bool missing = false;
  std::vector<DirMemo::Check> checks;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string name = part;
    bool found = false;
    if (!missing) {
      if (part == ".." || Present(JoinHost(cur, part))) {
        found = true;
      } else {
        std::string real;
        DirMemo::Check check{cur, {}};
        if (TheDirCache().Lookup(cur, Cp866UpperString(part), &real, nullptr, &check.stamp)) {
          name = real;
          found = true;
          // Only directories above the last component are checked, since the memo stores the
          // directory and not the leaf.
          if (!last) checks.push_back(std::move(check));
        }
      }
      // Nothing below a missing component is looked up; the rest is joined as spelled.
      if (!found) missing = true;
    }
    // At the last but one component, cur plus name is the complete directory of the leaf. It is
    // stored only if a component was matched by case; otherwise the spelled path already finds it.
    if (i + 2 == parts.size() && !missing && !checks.empty() && parts.back() != "..")
      TheDirMemo().Put(spelled, JoinHost(cur, name), checks);
    if (last) {
      r.dir = cur;
      r.leaf = name;
      r.exists = found;
    }
    cur = JoinHost(cur, name);
  }
  r.host = cur;
  return r;
}

}  // namespace platform
