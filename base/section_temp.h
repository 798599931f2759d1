// A base file being written, kept only once Commit says so, so a failed
// write never leaves a half-written file under a name the base uses. A
// rewrite goes to a temporary name in the target's directory and Commit
// renames it over the old file; a file that doesn't exist yet is created
// exclusively under its own name and Commit only keeps it. Dropped before
// Commit, the file written is erased.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_stream.h"
#include "platform/find.h"

class TSectionTemp {
 public:
  // Creates a fresh temporary in dir (exclusively), named by namePattern
  // with a number of three hexadecimal digits: the base's own VLDWnnn.$$$,
  // or a name of its own for a file that another program's sweep or
  // search must not take while it is written. Check Ok().
  TSectionTemp(const std::string& dir, size_t bufSize, const char* namePattern = "VLDW%03x.$$$");
  // Creates target itself, exclusively (kDosFileExists when it is there).
  struct InPlace {};
  TSectionTemp(const std::string& target, size_t bufSize, InPlace);
  ~TSectionTemp();
  TSectionTemp(const TSectionTemp&) = delete;
  TSectionTemp& operator=(const TSectionTemp&) = delete;

  bool Ok() const { return stream_ && stream_->Ok(); }
  TTextStream& Stream() { return *stream_; }
  // The name it is written under: the temporary's, or the target's in place.
  const std::string& Path() const { return path_; }
  // The failure to report: the stream's status, or the DOS error of a failed
  // replace.
  int ErrorCode() const { return error_; }
  // Copies the whole file at path into the stream (appending to a file).
  bool CopyFrom(const std::string& path, size_t bufSize);
  // Flushes and closes; false when any write failed. Not synced: what the
  // base wrote is put on disk before the mail it came from is removed.
  bool Finish();
  // Puts the finished file in place of target (the name it was created
  // under, for a file created in place). With replace off a temporary only
  // takes a free name: an existing target stays and Commit fails.
  bool Commit(const std::string& target, bool replace = true);
  // For a file other programs pick up by its name: puts the whole
  // temporary on disk, then, still held, renames it to the first free name
  // nextName gives (platform::PublishUnderFreeName), never over a file.
  // *placed is the name it took. Failed, the temporary is erased when
  // dropped and no final name was made.
  bool Publish(const std::function<std::string()>& nextName, int tries, std::string* placed);

 private:
  std::string path_;
  std::unique_ptr<TTextStream> stream_;
  bool inPlace_ = false;
  bool committed_ = false;
  int error_ = 0;
};

// Whether head, the first bytes of a file (any number, none too), begins as
// our section files or as an index file does. The writers buffer: a run
// killed early may leave less than a line, or nothing.
bool BeginsAsSectionFile(std::string_view head);
bool BeginsAsIndexFile(std::string_view head);

// Removes the temporaries a killed run left in dir (the base or the bad
// folder): VLDWnnn.$$$ that nobody holds and that begin as a section file
// or an index file does (or are empty). Under the base lock only. listing:
// as for RemoveStaleTemporaries.
void RemoveStaleSectionTemps(const std::string& dir,
                             std::vector<platform::DirName>* listing = nullptr);
