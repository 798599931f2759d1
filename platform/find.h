// FindFirst/FindNext over a sorted snapshot of a directory search.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

// DOS wildcard match of an upper-cased 8.3-style name against a mask:
// name and extension fields apart, '*' ends a field, '?' matches one
// character or none at the end of a field, "*.*" matches names without a dot.
bool WildcardMatch(const std::string& mask, const std::string& name);

// One entry of a directory as it is on disk.
struct DirName {
  std::string name;
  bool isDir = false;
};
// Every entry of dir (a DOS path) from one read of the directory: the file
// system's own entry types, a status only where it gives none, nothing
// opened. kDosPathNotFound when dir is not a directory.
int ListDirNames(const std::string& dir, std::vector<DirName>* out);

class DirSearch {
 public:
  // FindFirst: returns the DOS error (kDosNoMoreFiles / kDosFileNotFound /
  // kDosPathNotFound when nothing matches).
  int First(const std::string& mask, uint8_t attr);
  int Next();  // kDosNoMoreFiles past the last entry
  // The current entry; an empty one when the search found nothing.
  const FindEntry& Entry() const {
    static const FindEntry kNone;
    return index_ < entries_.size() ? entries_[index_] : kNone;
  }
  const std::vector<FindEntry>& Entries() const { return entries_; }

 private:
  std::vector<FindEntry> entries_;
  size_t index_ = 0;
};

}  // namespace platform
