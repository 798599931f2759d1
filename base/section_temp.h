// A base file written under a temporary name in its own directory and put in
// place only by Commit, so a failed write never leaves a half-written file
// under a name the base uses. Dropped before Commit, the temporary is erased.
#pragma once

#include <memory>
#include <string>

#include "common/text_stream.h"

class TSectionTemp {
 public:
  // Creates a fresh temporary in dir (exclusively). Check Ok().
  TSectionTemp(const std::string& dir, size_t bufSize);
  ~TSectionTemp();
  TSectionTemp(const TSectionTemp&) = delete;
  TSectionTemp& operator=(const TSectionTemp&) = delete;

  bool Ok() const { return stream_ && stream_->Ok(); }
  TTextStream& Stream() { return *stream_; }
  // The failure to report: the stream's status, or the DOS error of a failed
  // replace.
  int ErrorCode() const { return error_; }
  // Copies the whole file at path into the stream (appending to a file).
  bool CopyFrom(const std::string& path, size_t bufSize);
  // Flushes, syncs and closes; false when any write failed.
  bool Finish();
  // Puts the finished file in place of target.
  bool Commit(const std::string& target);

 private:
  std::string path_;
  std::unique_ptr<TTextStream> stream_;
  bool committed_ = false;
  int error_ = 0;
};
