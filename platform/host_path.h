// Turns a DOS-form path into the host path the system calls take: drive
// letters mapped, '\' and '/' split, each component matched exactly first and
// then ignoring case. Used by the host Env only.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/dir_cache.h"

namespace platform {

struct HostResolved {
  bool ok = false;      // false: a drive letter without VELDRIM_DRIVE_X
  std::string host;     // the full host path
  std::string dir;      // host directory that holds the last component
  std::string leaf;     // last component: the name on disk, or as spelled
  bool exists = false;  // the last component exists
  bool haveStat = false;  // st holds stat() of host (found on the way)
  struct stat st {};
  // dir was found a directory with dirStamp (the last component looked up
  // in its cache).
  bool dirChecked = false;
  DirCache::Stamp dirStamp;
};

// likelyMissing: the caller is about to make the name (an exclusive create,
// a rename's target), so the directory's cached listing is asked first
// rather than the name itself; the system call that makes it still fails
// on an exact spelling that is there.
HostResolved ResolveDos(const std::string& dosPath, bool likelyMissing = false);

// "dir/name" without doubling the root's slash.
std::string JoinHost(const std::string& dir, const std::string& name);

}  // namespace platform
