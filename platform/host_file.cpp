/*
 * Wraps a POSIX descriptor in file operations that answer in DOS error codes. The methods share
 * fd_, where a negative value means closed: Close then succeeds, Tell and Size give -1, and the
 * rest report kDosInvalidHandle. DosErrorFromErrno translates errno, though some methods pick a
 * closer code themselves. Reading, writing and truncating work from the descriptor's own offset,
 * which Seek moves.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int err, const std::string& hostPath) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT: {
      if (hostPath.empty()) return kDosFileNotFound;
      size_t slash = hostPath.find_last_of('/');
      std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
      struct stat st;
      // ENOENT doesn't tell which part is missing, so the parent is looked up: for /a/x, file not
      // found if /a is a directory, otherwise path not found.
      if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosFileNotFound;
      return kDosPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    case EEXIST:
      return kDosFileExists;
    case EBADF:
      return kDosInvalidHandle;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EIO:
      return kDosWriteFault;
    default:
      return kDosGeneralFailure;
  }
}

int HostFile::Read(void* buf, size_t n, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kDosInvalidHandle;
  char* p = static_cast<char*>(buf);
  while (*got < n) {
    ssize_t r = ::read(fd_, p + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? kDosReadFault : DosErrorFromErrno(errno);
    }
    // End of file is no error: the caller sees kDosOk with *got below n.
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return kDosOk;
}

int HostFile::Write(const void* buf, size_t n) {
  if (fd_ < 0) return kDosInvalidHandle;
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // EBADF also means a descriptor not open for writing, which DOS reports as access denied.
      return errno == EBADF ? kDosAccessDenied : DosErrorFromErrno(errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return kDosOk;
}

int HostFile::Seek(int64_t pos) {
  if (fd_ < 0) return kDosInvalidHandle;
  if (pos < 0) return kDosGeneralFailure;
  if (lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int64_t HostFile::Tell() {
  if (fd_ < 0) return -1;
  return lseek(fd_, 0, SEEK_CUR);
}

int64_t HostFile::Size() {
  if (fd_ < 0) return -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int HostFile::Truncate() {
  if (fd_ < 0) return kDosInvalidHandle;
  // Cuts at the current offset, so the caller seeks first.
  off_t pos = lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(fd_, pos) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int HostFile::Sync() {
  if (fd_ < 0) return kDosInvalidHandle;
  // EINVAL and EROFS mean the descriptor can't be synced, which counts as success.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return kDosWriteFault;
  return kDosOk;
}

int HostFile::Lock() {
  if (fd_ < 0) return kDosInvalidHandle;
  // LOCK_NB makes a lock held elsewhere fail at once, where LockWait would block.
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return kDosAccessDenied;
  }
  return kDosOk;
}

int HostFile::LockWait() {
  if (fd_ < 0) return kDosInvalidHandle;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    return kDosAccessDenied;
  }
  return kDosOk;
}

int HostFile::Close() {
  if (fd_ < 0) return kDosOk;
  int rc = ::close(fd_);
  // Cleared even on failure, so a second Close can't hit a reused descriptor number.
  fd_ = -1;
  if (rc != 0 && errno != EINTR) return errno == EIO ? kDosWriteFault : DosErrorFromErrno(errno);
  return kDosOk;
}

}  // namespace platform
