// An open host file descriptor behind the File interface, and the errno to
// DOS error mapping the host Env shares.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

class HostFile : public File {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { Close(); }
  int Read(void* buf, size_t n, size_t* got) override;
  int Write(const void* buf, size_t n) override;
  int Seek(int64_t pos) override;
  int64_t Tell() override;
  int64_t Size() override;
  int Truncate() override;
  int Sync() override;
  int Lock() override;
  int LockWait() override;
  int Close() override;

 private:
  int fd_;
};

// The DOS error for errno; ENOENT is told apart as "file" or "path" not found
// by whether the directory of hostPath exists.
int DosErrorFromErrno(int err, const std::string& hostPath = "");

}  // namespace platform
