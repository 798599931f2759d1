/*
 * Implements the Env on a POSIX host: DOS paths go in, system calls are made, and DOS error codes
 * come out. Methods that take a path first resolve it with ResolveDos, whose HostResolved carries
 * the host path, its directory and last name, and often a status to reuse. Those that add or
 * remove a name also keep the shared directory cache in step: BeforeChange is taken ahead of the
 * system call and After reports the names once it has succeeded. That order matters in each of
 * them.
 */
#include "platform/host_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/cp866.h"
#include "platform/dir_cache.h"
#include "platform/find.h"
#include "platform/host_file.h"
#include "platform/host_path.h"
#include "platform/path.h"

namespace platform {

Env* HostEnv() {
  // Allocated once and not deleted, so it stays usable by code that runs while the program exits.
  static PosixEnv* host = new PosixEnv;
  return host;
}

namespace {

// Root ignores permission bits, so the read-only attribute (no write bit at
// all) is checked here for everyone.
bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// stat() of a resolved path, reusing what the resolution found.
bool StatOf(const HostResolved& r, struct stat* st) {
  if (r.haveStat) {
    *st = r.st;
    return true;
  }
  return stat(r.host.c_str(), st) == 0;
}

uint8_t AttrOf(const struct stat& st, const std::string& name) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= kAttrArchive;
  } else {
    attr |= kAttrSystem;  // devices, pipes, sockets: nothing a DOS program expects
  }
  // A directory without write bits is listed read-only too, as DOS listed
  // one with the attribute set (it protects nothing there either).
  if (IsReadOnly(st) || (S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0)) attr |= kAttrReadOnly;
  // Hidden comes from a leading dot in the name, so callers must pass the name as it is on disk.
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  return attr;
}

// Hidden, system and directory entries must be asked for; read-only and archive never keep an
// entry out. A dot file (hidden and archive) with wanted 0 leaves the hidden bit, so it does not
// fit.
bool AttrFits(uint8_t entry, uint8_t wanted) {
  return (entry & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~wanted) == 0;
}

int NotFound(const HostResolved& r) {
  // With the directory known to be there, the file is what is missing; otherwise DosErrorFromErrno
  // chooses the error from the path.
  if (r.dirChecked) return kDosFileNotFound;
  return DosErrorFromErrno(ENOENT, r.host);
}

// Resolves a path that must exist: kDosOk, or the DOS error of a missing one.
int ResolveExisting(const std::string& path, HostResolved* r) {
  *r = ResolveDos(path);
  if (!r->ok) return kDosPathNotFound;
  return r->exists ? kDosOk : NotFound(*r);
}

// The same, with the file's status.
int StatExisting(const std::string& path, HostResolved* r, struct stat* st) {
  if (int rc = ResolveExisting(path, r)) return rc;
  return StatOf(*r, st) ? kDosOk : DosErrorFromErrno(errno, r->host);
}

// DirCache::Before for a change in r.dir, with what resolving r found.
std::optional<DirCache::Stamp> BeforeChange(const HostResolved& r) {
  // Hands over the directory stamp from the resolution where there is one.
  return TheDirCache().Before(r.dir, r.dirChecked ? &r.dirStamp : nullptr);
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

uint32_t DosTimeFromUnix(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  // DOS dates start in 1980; anything earlier becomes 1980-01-01 00:00:00.
  if (dt.year < 1980) return PackDosTime(DateTime{});
  return PackDosTime(dt);
}

int PosixEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  // Cleared first, so after a failure the caller holds no file, not even the one passed in.
  out->reset();
  HostResolved r = ResolveDos(path, mode == OpenMode::kCreateNew);
  if (!r.ok || r.leaf.empty()) return r.ok ? kDosAccessDenied : kDosPathNotFound;
  // Not blocking on a FIFO found under the name; a new file is none.
  int flags = O_CLOEXEC | (mode == OpenMode::kCreateNew ? 0 : O_NONBLOCK);
  // O_NOFOLLOW makes the plain read and both create modes fail on a symbolic link as the last
  // name, so a create cannot truncate the file behind a link. Read, read-write and append do
  // follow links.
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadPlain: flags |= O_RDONLY | O_NOFOLLOW; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case OpenMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  // An early answer; O_EXCL still catches a file that appears between this check and the open.
  if (mode == OpenMode::kCreateNew && r.exists) return kDosFileExists;
  struct stat st;
  bool reading = mode == OpenMode::kRead || mode == OpenMode::kReadPlain;
  if (!reading && r.exists && StatOf(r, &st) && IsReadOnly(st))
    return kDosAccessDenied;
  // Worked out before the open, which changes the answer. Opening an existing file adds no name,
  // so the cache need not hear of it.
  bool creating = (flags & O_CREAT) && !r.exists;
  auto before = creating ? BeforeChange(r) : std::nullopt;
  int fd = ::open(r.host.c_str(), flags, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, r.host);
  // An exclusive create made a new regular file, opened blocking.
  if (mode != OpenMode::kCreateNew) {
    // A directory can be opened for reading without an error, so it has to be turned away here.
    // The plain read also refuses devices, pipes and sockets.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
        (mode == OpenMode::kReadPlain && !S_ISREG(st.st_mode))) {
      ::close(fd);
      return kDosAccessDenied;
    }
    // Non-blocking mode was for the open alone; later reads and writes are to wait as usual.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // F_SETFL takes only the status flags
  }
  if (creating) TheDirCache().After(r.dir, before, "", r.leaf);
  *out = std::make_unique<HostFile>(fd);
  return kDosOk;
}

namespace {

// Erase of one path; passMissing: a name that is missing or a directory is
// passed by as done.
int EraseOne(const std::string& path, bool passMissing) {
  HostResolved r;
  // With passMissing, any failure to resolve the path counts as done, not just a missing file.
  if (int rc = ResolveExisting(path, &r)) return passMissing ? kDosOk : rc;
  struct stat st;
  if (r.haveStat) {
    st = r.st;  // found on the way: the entry is no link
  } else if (lstat(r.host.c_str(), &st) != 0) {
    // lstat looks at a link itself, since unlink removes the link and not what it points to.
    return DosErrorFromErrno(errno, r.host);
  }
  if (S_ISDIR(st.st_mode)) return passMissing ? kDosOk : kDosAccessDenied;
  // unlink asks for write permission on the directory, not the file, so the read-only attribute
  // has to be enforced here.
  if (IsReadOnly(st)) return kDosAccessDenied;
  auto before = BeforeChange(r);
  if (unlink(r.host.c_str()) != 0) return DosErrorFromErrno(errno, r.host);
  TheDirCache().After(r.dir, before, r.leaf, "");
  return kDosOk;
}

}  // namespace

int PosixEnv::Erase(const std::string& path) { return EraseOne(path, false); }

// Returns one result per path, in the order of paths, though the erasing itself runs in no fixed
// order.
std::vector<int> PosixEnv::EraseFiles(const std::vector<std::string>& paths, bool passMissing) {
  constexpr size_t kWorkers = 32;
  std::vector<int> results(paths.size(), kDosOk);
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter gives each index to a single thread, and each thread writes just that
    // slot of results, so no lock is needed.
    for (size_t i; (i = next++) < paths.size();) results[i] = EraseOne(paths[i], passMissing);
  };
  // Side by side, each with its own checks: where freeing blocks waits for
  // the disk, the waits overlap.
  std::vector<std::thread> workers;
  // Counts the calling thread too: 15 paths run on it alone, 16 use 4 threads, 100 use 25, and
  // from 128 on it is 32.
  const size_t count = paths.size() < 16 ? 1 : std::min(kWorkers, paths.size() / 4);
  for (size_t w = 1; w < count; ++w) workers.emplace_back(work);
  work();
  // results, paths and next are used by the threads through references, so all must have finished
  // before the return.
  for (std::thread& t : workers) t.join();
  return results;
}

namespace {

// rename(2) that fails when the target exists: renameat2 where the file
// system has it, else link and unlink (or, for directories and file systems
// without hard links, a check just before the rename).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These errors mean the call or its flag is not supported here; any other is the real answer,
  // such as EEXIST for a taken name.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    // link fails when the target exists, so check and creation are one step. For a moment the file
    // has both names.
    if (link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) != 0) return errno;
      return 0;
    }
    // These answers are final. Others, as from a file system without hard links, go on to the
    // check and plain rename below.
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT) return errno;
  }
  // Needed because rename would silently replace an existing target.
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  if (rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

}  // namespace

int PosixEnv::Rename(const std::string& from, const std::string& to) {
  HostResolved rf = ResolveDos(from), rt = ResolveDos(to, true);
  if (!rf.ok || !rt.ok) return kDosPathNotFound;
  if (!rf.exists) return NotFound(rf);
  // A taken target name is access denied here, whereas Link reports that the file exists.
  if (rt.exists || rt.leaf.empty()) return kDosAccessDenied;
  bool sameDir = rf.dir == rt.dir;
  auto bf = BeforeChange(rf);
  // Within one directory the rename is a single change, so it gets one stamp and one After call
  // with both names.
  auto bt = sameDir ? bf : BeforeChange(rt);
  int err = RenameNoReplace(rf.host, rt.host);
  // Someone else created the target after it was resolved: the same answer as if it had been there
  // from the start.
  if (err == EEXIST || err == ENOTEMPTY) return kDosAccessDenied;
  // The source was found above, so ENOENT is taken to concern the target's path.
  if (err != 0) return DosErrorFromErrno(err, err == ENOENT ? rt.host : rf.host);
  if (sameDir) {
    TheDirCache().After(rf.dir, bf, rf.leaf, rt.leaf);
  } else {
    TheDirCache().After(rf.dir, bf, rf.leaf, "");
    TheDirCache().After(rt.dir, bt, "", rt.leaf);
  }
  return kDosOk;
}

int PosixEnv::Replace(const std::string& from, const std::string& to) {
  HostResolved rf = ResolveDos(from), rt = ResolveDos(to);
  if (!rf.ok || !rt.ok) return kDosPathNotFound;
  if (!rf.exists) return NotFound(rf);
  if (rt.leaf.empty()) return kDosAccessDenied;
  struct stat st;
  // rename would replace a read-only file without complaint, as permissions on the file itself do
  // not count for it.
  if (rt.exists && StatOf(rt, &st) && IsReadOnly(st)) return kDosAccessDenied;
  bool sameDir = rf.dir == rt.dir;
  auto bf = BeforeChange(rf);
  auto bt = sameDir ? bf : BeforeChange(rt);
  if (rename(rf.host.c_str(), rt.host.c_str()) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, err == ENOENT ? rt.host : rf.host);
  }
  // A target that existed already has its name in the directory, so there is nothing to add; only
  // the source's name goes away.
  std::string added = rt.exists ? "" : rt.leaf;
  if (sameDir) {
    TheDirCache().After(rf.dir, bf, rf.leaf, added);
  } else {
    TheDirCache().After(rf.dir, bf, rf.leaf, "");
    TheDirCache().After(rt.dir, bt, "", added);
  }
  return kDosOk;
}

int PosixEnv::Link(const std::string& from, const std::string& to) {
  HostResolved rf = ResolveDos(from), rt = ResolveDos(to);
  if (!rf.ok || !rt.ok) return kDosPathNotFound;
  if (!rf.exists) return NotFound(rf);
  if (rt.exists) return kDosFileExists;
  auto before = BeforeChange(rt);
  if (link(rf.host.c_str(), rt.host.c_str()) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, err == ENOENT ? rt.host : rf.host);
  }
  TheDirCache().After(rt.dir, before, "", rt.leaf);
  return kDosOk;
}

int PosixEnv::MakeDir(const std::string& path) {
  HostResolved r = ResolveDos(path);
  if (!r.ok) return kDosPathNotFound;
  if (r.exists || r.leaf.empty()) return kDosAccessDenied;
  auto before = BeforeChange(r);
  if (mkdir(r.host.c_str(), 0777) != 0) {
    // A name that appeared after the check gets the same answer as one found by it.
    return errno == EEXIST ? kDosAccessDenied : DosErrorFromErrno(errno, r.host);
  }
  TheDirCache().After(r.dir, before, "", r.leaf);
  return kDosOk;
}

int PosixEnv::RemoveDir(const std::string& path) {
  HostResolved r = ResolveDos(path);
  if (!r.ok || !r.exists) return kDosPathNotFound;
  auto before = BeforeChange(r);
  if (rmdir(r.host.c_str()) != 0) {
    // A plain file under this name gives ENOTDIR and is reported as a path not found, like a
    // missing directory.
    if (errno == ENOENT || errno == ENOTDIR) return kDosPathNotFound;
    return DosErrorFromErrno(errno, r.host);
  }
  TheDirCache().After(r.dir, before, r.leaf, "");
  return kDosOk;
}

int PosixEnv::GetAttr(const std::string& path, uint8_t* attr) {
  *attr = 0;
  HostResolved r;
  struct stat st;
  if (int rc = StatExisting(path, &r, &st)) return rc;
  *attr = AttrOf(st, r.leaf);
  return kDosOk;
}

// Read-only is the one attribute with a counterpart in the file mode; the other bits of attr are
// ignored and the call still succeeds.
int PosixEnv::SetAttr(const std::string& path, uint8_t attr) {
  HostResolved r;
  if (int rc = ResolveExisting(path, &r)) return rc;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0) return DosErrorFromErrno(errno, r.host);
  if (!S_ISREG(st.st_mode)) return kDosOk;  // DOS read-only on a directory protects nothing
  mode_t mode = st.st_mode & 07777;
  mode_t want = mode;
  if (attr & kAttrReadOnly) {
    // Setting read-only turns 0644 into 0444. Clearing it adds the owner's write bit alone, 0444
    // to 0644, and a file with any write bit keeps its mode.
    want = mode & ~static_cast<mode_t>(0222);
  } else if ((mode & 0222) == 0) {
    want = mode | 0200;
  }
  if (want != mode && chmod(r.host.c_str(), want) != 0) return DosErrorFromErrno(errno, r.host);
  return kDosOk;
}

int PosixEnv::GetFileTime(const std::string& path, uint32_t* dosTime) {
  *dosTime = 0;
  HostResolved r;
  struct stat st;
  if (int rc = StatExisting(path, &r, &st)) return rc;
  *dosTime = DosTimeFromUnix(st.st_mtime);
  return kDosOk;
}

int PosixEnv::SetFileTime(const std::string& path, uint32_t dosTime) {
  HostResolved r;
  if (int rc = ResolveExisting(path, &r)) return rc;
  DateTime dt = UnpackDosTime(dosTime);
  struct tm tm = {};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // Leaves it to mktime whether daylight saving applied on that date. DOS times are local, and
  // DosTimeFromUnix converts back by the same zone rules.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return kDosGeneralFailure;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Only the modification time is set; the access time stays as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, r.host.c_str(), times, 0) != 0) return DosErrorFromErrno(errno, r.host);
  return kDosOk;
}

int PosixEnv::FindFiles(const std::string& mask, uint8_t attr, std::vector<FindEntry>* out) {
  out->clear();
  size_t cut = mask.find_last_of("\\/");
  // A drive without a separator: "C:*.TXT" splits into "C:" and "*.TXT".
  if (cut == std::string::npos && mask.size() >= 2 && mask[1] == ':') cut = 1;
  std::string dirPart = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
  std::string namePart = cut == std::string::npos ? mask : mask.substr(cut + 1);
  HostResolved rd = ResolveDos(dirPart);
  struct stat st;
  if (!rd.ok || stat(rd.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  if (namePart.empty()) return kDosNoMoreFiles;

  if (!HasWildcards(namePart)) {
    // A plain name: one look-up, no listing.
    std::string real = namePart;
    // The exact spelling is tried first and costs one call; only if that is missing is the
    // upper-cased name looked up, which puts the spelling on disk into real.
    if (lstat(JoinHost(rd.host, real).c_str(), &st) != 0 &&
        !TheDirCache().Lookup(rd.host, Cp866UpperString(namePart), &real)) {
      return kDosFileNotFound;
    }
    // stat follows links, so a link whose target is gone counts as not found.
    if (stat(JoinHost(rd.host, real).c_str(), &st) != 0) return kDosFileNotFound;
    FindEntry e;
    e.realName = real;
    e.name = Cp866UpperString(real);
    e.attr = AttrOf(st, real);
    e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    e.time = DosTimeFromUnix(st.st_mtime);
    // An entry that exists but was not asked for, such as a directory with attr 0, is reported as
    // missing.
    if (!AttrFits(e.attr, attr)) return kDosFileNotFound;
    out->push_back(std::move(e));
    return kDosOk;
  }

  DirCache::Stamp stamp;
  // Taken before the listing, so that a change made while it is read is not covered by the stamp.
  bool stamped = DirCache::StampOf(rd.host, &stamp);
  DIR* d = opendir(rd.host.c_str());
  if (!d) return DosErrorFromErrno(errno, rd.host);
  std::string upperMask = Cp866UpperString(namePart);
  std::vector<std::string> names;
  while (dirent* de = readdir(d)) {
    std::string real = de->d_name;
    if (real == "." || real == "..") continue;
    // Noted before any filter, because the cache is given the complete directory and not just the
    // names that match.
    names.push_back(real);
    std::string upper = Cp866UpperString(real);
    if (!WildcardMatch(upperMask, upper)) continue;
    // The entry may have vanished since readdir returned it, or be a link to nothing; either way
    // it is left out.
    if (fstatat(dirfd(d), real.c_str(), &st, 0) != 0) continue;
    FindEntry e;
    e.attr = AttrOf(st, real);
    if (!AttrFits(e.attr, attr)) continue;
    e.name = std::move(upper);
    e.realName = std::move(real);
    e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    e.time = DosTimeFromUnix(st.st_mtime);
    out->push_back(std::move(e));
  }
  closedir(d);
  if (stamped) TheDirCache().Fill(rd.host, stamp, names);
  // readdir has no useful order. The second key settles names that differ only in case on disk and
  // are equal once upper-cased.
  std::sort(out->begin(), out->end(), [](const FindEntry& a, const FindEntry& b) {
    return a.name != b.name ? a.name < b.name : a.realName < b.realName;
  });
  return out->empty() ? kDosNoMoreFiles : kDosOk;
}

int64_t PosixEnv::DiskFree(const std::string& path) {
  HostResolved r = ResolveDos(path);
  if (!r.ok) return -1;
  std::string host = r.host;
  struct statvfs vfs;
  // For a path that does not exist yet, climb to the nearest parent that answers: "/data/new/sub",
  // then "/data/new", then "/data".
  while (statvfs(host.c_str(), &vfs) != 0) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos || host == "/") return -1;
    host = slash == 0 ? "/" : host.substr(0, slash);
  }
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::string PosixEnv::HostPath(const std::string& path) {
  HostResolved r = ResolveDos(path);
  if (!r.ok) return std::string();
  // "dir\" stays a directory for the program it is handed to.
  if (!path.empty() && IsSeparator(path.back()) && r.host.back() != '/') r.host += '/';
  return r.host;
}

// Syncs each file system once, however many of the paths lie on it. Stops at the first failure,
// leaving the paths after it unsynced.
int PosixEnv::SyncFileSystems(const std::vector<std::string>& paths) {
  std::vector<dev_t> done;
  for (const std::string& path : paths) {
    HostResolved r = ResolveDos(path);
    if (!r.ok) return kDosPathNotFound;
    // The nearest directory that exists stands for the file system.
    std::string host = r.exists ? r.host : r.dir;
    int fd;
    // The name may not exist yet, so go up until something opens; a descriptor for anything on the
    // file system will do for syncfs.
    while ((fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
      size_t slash = host.find_last_of('/');
      if (slash == std::string::npos || host == "/") return kDosPathNotFound;
      host = slash == 0 ? "/" : host.substr(0, slash);
    }
    struct stat st;
    int rc = fstat(fd, &st);
    // The device number identifies the file system, so two directories on the same one are
    // recognised.
    bool seen = rc == 0 && std::find(done.begin(), done.end(), st.st_dev) != done.end();
    if (rc == 0 && !seen) rc = syncfs(fd);
    ::close(fd);
    if (rc != 0) return kDosWriteFault;
    if (!seen) done.push_back(st.st_dev);
  }
  return kDosOk;
}

DateTime PosixEnv::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec;
  // Nanoseconds to hundredths, rounded down: 987654321 gives 98. Both parts come from one clock
  // reading, so they belong together.
  dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  dt.dayOfWeek = tm.tm_wday;
  return dt;
}

uint64_t PosixEnv::FreeMemory() {
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a figure it does not know; that is reported as 0 and not multiplied.
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

std::string PosixEnv::GetVar(const std::string& name) {
  const char* v = getenv(name.c_str());
  // An unset variable and an empty one look alike to the caller.
  return v ? v : "";
}

std::string PosixEnv::CurrentDir() {
  std::string cwd = HostPath("");
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd;
}

int PosixEnv::ChangeDir(const std::string& path) {
  HostResolved r = ResolveDos(path);
  if (!r.ok || !r.exists) return kDosPathNotFound;
  if (chdir(r.host.c_str()) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kDosPathNotFound : DosErrorFromErrno(errno);
  }
  return kDosOk;
}

// Tries the variable first, then the running executable, then argv[0], and falls back on the
// current directory. The result ends in a separator, so a file name can be appended directly.
std::string PosixEnv::ProgramDir() {
  std::string dir = GetVar("VELDRIM_DIR");
  if (dir.empty()) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      // readlink does not terminate its text, so the length it returned is used.
      dir.assign(buf, static_cast<size_t>(n));
    } else if (!ProgramArgv0().empty()) {
      char* real = realpath(ProgramArgv0().c_str(), nullptr);
      if (real) {
        dir = real;
        free(real);
      }
    }
    size_t slash = dir.find_last_of('/');
    // No slash means that neither source gave a path.
    if (slash == std::string::npos) return CurrentDir();
    // Drops the program's name and keeps the slash: "/opt/app/prog" becomes "/opt/app/".
    dir.resize(slash + 1);
  }
  if (!IsSeparator(dir.back())) dir += '/';
  return dir;
}

namespace {

// Goes on after partial writes and interrupted calls; at any other error the rest is dropped and
// the caller is not told.
void WriteAllTo(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
}

}  // namespace

void PosixEnv::WriteStdout(const std::string& bytes) {
  fflush(stdout);  // keep the order with anything written through stdio
  WriteAllTo(1, bytes);
}

void PosixEnv::WriteStderr(const std::string& bytes) {
  // Flushing stdout as well keeps earlier normal output ahead of the message when both go to the
  // same terminal.
  fflush(stdout);
  fflush(stderr);
  WriteAllTo(2, bytes);
}

bool PosixEnv::StdoutIsTerminal() { return isatty(1) == 1; }

// Returns the byte of a waiting key, -1 when there is none or the terminal cannot be used, and 0
// for a cursor or function key. It does not wait.
int PosixEnv::PollKey() {
  // A job in the background would be stopped by touching the terminal.
  if (isatty(0) != 1 || tcgetpgrp(0) != getpgrp()) return -1;
  struct termios saved;
  if (tcgetattr(0, &saved) != 0) return -1;
  struct termios raw = saved;
  // Without ICANON a key arrives before Enter is pressed, and without ECHO it is not shown. VMIN
  // and VTIME of 0 make read return at once, with or without input.
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) != 0) return -1;
  unsigned char key = 0;
  int result = ::read(0, &key, 1) == 1 ? key : -1;
  if (result == 27) {
    // Esc with more bytes at once is a cursor or function key: not Esc.
    unsigned char rest[16];
    ssize_t n;
    bool sequence = false;
    while ((n = ::read(0, rest, sizeof rest)) > 0) sequence = true;
    if (sequence) result = 0;
  }
  // From the change of mode on, every path comes through here, so the terminal gets its old
  // settings back.
  tcsetattr(0, TCSANOW, &saved);
  return result;
}

}  // namespace platform
