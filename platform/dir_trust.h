// The directory cache of platform/dir_cache.h for directories given as DOS
// paths: a lock holder trusts its base directory, and one listing of a
// large directory fills the cache for the users of its names.
#pragma once

#include <string>
#include <vector>

#include "platform/find.h"

namespace platform {

// DirCache::Trust and Revalidate of a directory given as a DOS path.
void TrustDirectory(const std::string& dosDir, bool on);
bool RevalidateDirectory(const std::string& dosDir);

// Trusts dosDir for as long as it lives: a lock holder's base directory,
// which nothing else changes meanwhile. An empty dosDir names none.
class TrustedDirectory {
 public:
  explicit TrustedDirectory(const std::string& dosDir) : dir_(dosDir) {
    if (!dir_.empty()) TrustDirectory(dir_, true);
  }
  ~TrustedDirectory() {
    if (!dir_.empty()) TrustDirectory(dir_, false);
  }
  TrustedDirectory(const TrustedDirectory&) = delete;
  TrustedDirectory& operator=(const TrustedDirectory&) = delete;

 private:
  std::string dir_;
};

// ListDirNames of dosDir whose one read also fills the directory's cache,
// for a program that would otherwise list a large directory again for each
// of the users of its names.
int ListDirNamesCaching(const std::string& dosDir, std::vector<DirName>* out);

}  // namespace platform
