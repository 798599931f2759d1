#include "platform/private_dir.h"

#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/env.h"

namespace platform {

namespace {

int DosErrorOf(int err) {
  switch (err) {
    case ENOENT: return kDosPathNotFound;
    case EEXIST: return kDosFileExists;
    case EACCES:
    case EPERM:
    case EROFS: return kDosAccessDenied;
    default: return kDosGeneralFailure;
  }
}

// nftw's callback returns only whether to go on: the first error of one
// removal waits here (a removal runs on one thread, never nested).
int firstError = 0;

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  int rc = type == FTW_DP ? rmdir(path) : unlink(path);
  if (rc != 0 && firstError == 0) firstError = DosErrorOf(errno);
  return 0;
}

}  // namespace

bool IsSharedDirectory(const std::string& dir) {
  std::string host = GetEnv()->HostPath(dir);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int MakePrivateDir(const std::string& dir) {
  std::string host = GetEnv()->HostPath(dir);
  if (host.empty()) return kDosPathNotFound;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // mkdir never follows a link in the last component: a planted one fails.
  if (mkdir(host.c_str(), 0700) != 0) return DosErrorOf(errno);
  return kDosOk;
}

int RemoveTree(const std::string& dir) {
  std::string host = GetEnv()->HostPath(dir);
  if (host.empty()) return kDosPathNotFound;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return DosErrorOf(errno);
  if (!S_ISDIR(st.st_mode)) return unlink(host.c_str()) == 0 ? kDosOk : DosErrorOf(errno);
  firstError = 0;
  // Depth first, physical: a link inside is unlinked, its target untouched.
  if (nftw(host.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0 && firstError == 0)
    firstError = DosErrorOf(errno);
  return firstError;
}

}  // namespace platform
