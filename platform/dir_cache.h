// A per-directory map from upper-cased names to the names on disk, so that a
// case-insensitive look-up in a directory of many thousand files doesn't
// list it every time. An entry stays valid while the directory's inode and
// modification time (in nanoseconds) are what they were when it was listed;
// our own creates, erases and renames update the entry instead of dropping it.
// A directory that only its owner changes (the base under its lock) can be
// trusted: its entry is then believed without a stat per look-up or change,
// and checked against the directory at the points its owner chooses.
#pragma once

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

class DirCache {
 public:
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool operator==(const Stamp& o) const {
      return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };

  // The real name of the entry of hostDir whose upper-cased name is upper;
  // the first in byte order when several differ only in case. dirExists
  // (when given) tells whether hostDir is a directory at all.
  // used (when given) receives the stamp the answer holds for.
  bool Lookup(const std::string& hostDir, const std::string& upper, std::string* real,
              bool* dirExists = nullptr, Stamp* used = nullptr);

  // Brackets one of our own changes to hostDir: Before() notes the directory
  // as it is, After() applies the change when nothing else touched it since
  // the entry was filled, else drops the entry. known: the stamp a look-up
  // of this operation just found, so the directory isn't stat()ed again.
  std::optional<Stamp> Before(const std::string& hostDir, const Stamp* known = nullptr);
  void After(const std::string& hostDir, const std::optional<Stamp>& before,
             const std::string& removed, const std::string& added);

  // A fresh listing taken while the directory had the stamp given.
  void Fill(const std::string& hostDir, const Stamp& stamp, const std::vector<std::string>& names);
  // The same of entries whose names nameOf gives.
  template <typename Names, typename NameOf>
  void Fill(const std::string& hostDir, const Stamp& stamp, const Names& names, NameOf nameOf) {
    Entry e = EntryOf(stamp, names, nameOf);
    std::lock_guard<std::mutex> lock(mu_);
    entries_[hostDir] = std::move(e);
  }

  void Clear();

  // While hostDir is trusted, look-ups answer from its entry and our own
  // changes update it without asking the directory. Revalidate, at a point
  // of the owner's choosing, compares the directory with the entry once:
  // after our own changes it takes the directory's new stamp as theirs;
  // with none, a changed directory (another program was there) drops the
  // entry and gives false.
  void Trust(const std::string& hostDir, bool on);
  bool Revalidate(const std::string& hostDir);
  // A child program may have changed any directory: what a trusted entry
  // knows is listed again at its next look-up (the host's Run calls it).
  void ForgetTrusted();

  static bool StampOf(const std::string& hostDir, Stamp* stamp);

 private:
  struct Entry {
    Stamp stamp;
    std::unordered_map<std::string, std::string> names;  // upper -> real
    bool hasVariants = false;  // some names differ only in case
    bool ours = false;  // changed by us since stamp (trusted, not stat()ed)
  };
  static void Add(Entry* e, const std::string& real);
  // An entry of the names (nameOf gives each one's text), its map sized once.
  template <typename Names, typename NameOf>
  static Entry EntryOf(const Stamp& stamp, const Names& names, NameOf nameOf) {
    Entry e;
    e.stamp = stamp;
    e.names.reserve(names.size());
    for (const auto& n : names) Add(&e, nameOf(n));
    return e;
  }
  bool Load(const std::string& hostDir, const Stamp& stamp);

  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_set<std::string> trusted_;
};

DirCache& TheDirCache();

}  // namespace platform
