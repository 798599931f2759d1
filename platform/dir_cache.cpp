#include "platform/dir_cache.h"

#include <dirent.h>

#include "platform/cp866.h"

namespace platform {

bool DirCache::StampOf(const std::string& hostDir, Stamp* stamp) {
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp->dev = st.st_dev;
  stamp->ino = st.st_ino;
  stamp->mtime = st.st_mtim;
  return true;
}

void DirCache::Add(Entry* e, const std::string& real) {
  auto [it, inserted] = e->names.try_emplace(Cp866UpperString(real), real);
  if (!inserted) {
    e->hasVariants = true;
    if (real < it->second) it->second = real;
  }
}

bool DirCache::Load(const std::string& hostDir, const Stamp& stamp) {
  DIR* d = opendir(hostDir.c_str());
  if (!d) return false;
  // Counted first, so the map is sized once for a large directory.
  std::vector<std::string> names;
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
  }
  closedir(d);
  entries_[hostDir] = EntryOf(stamp, names, [](const std::string& n) -> const std::string& { return n; });
  return true;
}

bool DirCache::Lookup(const std::string& hostDir, const std::string& upper, std::string* real,
                      bool* dirExists, Stamp* used) {
  std::unique_lock<std::mutex> lock(mu_);
  auto it = entries_.find(hostDir);
  if (it == entries_.end() || !trusted_.count(hostDir)) {
    lock.unlock();
    Stamp now;
    bool isDir = StampOf(hostDir, &now);
    if (dirExists) *dirExists = isDir;
    if (!isDir) return false;
    lock.lock();
    it = entries_.find(hostDir);
    if (it == entries_.end() || !(it->second.stamp == now)) {
      if (!Load(hostDir, now)) return false;
      it = entries_.find(hostDir);
    }
  } else if (dirExists) {
    *dirExists = true;
  }
  if (used) *used = it->second.stamp;
  auto n = it->second.names.find(upper);
  if (n == it->second.names.end()) return false;
  *real = n->second;
  return true;
}

std::optional<DirCache::Stamp> DirCache::Before(const std::string& hostDir, const Stamp* known) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = entries_.find(hostDir);
    if (it == entries_.end()) return std::nullopt;
    if (trusted_.count(hostDir)) return it->second.stamp;
  }
  if (known) return *known;
  Stamp s;
  if (!StampOf(hostDir, &s)) return std::nullopt;
  return s;
}

void DirCache::After(const std::string& hostDir, const std::optional<Stamp>& before,
                     const std::string& removed, const std::string& added) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(hostDir);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  const bool trusted = trusted_.count(hostDir) != 0;
  Stamp now = e.stamp;
  if (!before || !(e.stamp == *before) || (!trusted && !StampOf(hostDir, &now))) {
    entries_.erase(it);
    return;
  }
  if (!removed.empty()) {
    auto n = e.names.find(Cp866UpperString(removed));
    if (n != e.names.end()) {
      // Another spelling of the name may still be there: only a listing knows.
      if (e.hasVariants) {
        entries_.erase(it);
        return;
      }
      if (n->second == removed) e.names.erase(n);
    }
  }
  if (!added.empty()) Add(&e, added);
  e.stamp = now;
  if (trusted) e.ours = true;
}

void DirCache::Fill(const std::string& hostDir, const Stamp& stamp,
                    const std::vector<std::string>& names) {
  Entry e = EntryOf(stamp, names, [](const std::string& n) -> const std::string& { return n; });
  std::lock_guard<std::mutex> lock(mu_);
  entries_[hostDir] = std::move(e);
}

void DirCache::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

void DirCache::Trust(const std::string& hostDir, bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  if (on) {
    trusted_.insert(hostDir);
    return;
  }
  trusted_.erase(hostDir);
  // Its stamp no longer follows our changes: the next look-up lists again.
  auto it = entries_.find(hostDir);
  if (it != entries_.end() && it->second.ours) entries_.erase(it);
}

bool DirCache::Revalidate(const std::string& hostDir) {
  Stamp now;
  const bool isDir = StampOf(hostDir, &now);
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(hostDir);
  if (it == entries_.end()) return true;
  Entry& e = it->second;
  if (isDir && e.stamp == now) {
    e.ours = false;
    return true;
  }
  if (isDir && e.ours) {
    e.stamp = now;
    e.ours = false;
    return true;
  }
  entries_.erase(it);
  return false;
}

void DirCache::ForgetTrusted() {
  std::lock_guard<std::mutex> lock(mu_);
  for (const std::string& dir : trusted_) entries_.erase(dir);
}

DirCache& TheDirCache() {
  static DirCache* cache = new DirCache;
  return *cache;
}

}  // namespace platform
