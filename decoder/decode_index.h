// The treatment of one index of the base: whether it can be decoded, the
// decode, the dupe checks, the placement of the file in its destination,
// and the followers that describe and announce it there.
#pragma once

#include <string>

#include "decoder/decoder_run.h"

class TIndexRecord;

// Decodes the index at indexPath; index is nullptr when the file was not an
// index. A file not placed leaves its index and sections as they were.
void DecodeIndex(TDecoderRun& run, const std::string& indexPath, TIndexRecord* index);

// True when both files have the same size and the same bytes (two empty
// files too); prints " match Ok, " or "different, ".
bool CompareFiles(const std::string& pathA, const std::string& pathB);

// Rewrites UUE_PATH + IndexName from the record through a temporary file
// put over the old one; false, with the old file left whole, on failure.
bool UpdateIndexStatus(const TIndexRecord& index);

// Erases UUE_PATH + IndexName, then every section and dupe section file of
// the index; true when everything went.
bool EraseIndexAndSections(const TIndexRecord& index);

// The base lets go of a placed file only once it is on disk, and one sync
// costs about the same for one file as for many: the erasure of a decoded
// index waits, with its console text and log line, until the next sync of
// the areas touched. Waiting erasures are done every few dozen files or
// megabytes, and when the outermost batch ends (SearchBase holds one over
// its walk, the decoder program one over all its walks). The sync and the
// erasures of a full batch go on while the next files are decoded. Each
// index's texts keep their place after its file's own lines: the output
// that follows is held (common/console.h) until its batch is reported, when
// the next batch is handed over, when the outermost batch ends (which waits
// for everything), or when anything must follow all output (an error, a
// child program, the end). A batch begun over another base directory first
// does what waits.
class TErasureBatch {
 public:
  TErasureBatch();
  ~TErasureBatch();  // unwinding too: what was placed lets its base go
  TErasureBatch(const TErasureBatch&) = delete;
  TErasureBatch& operator=(const TErasureBatch&) = delete;
  void End();

 private:
  bool ended_ = false;
};

// True while the erasure of the index file at indexPath (its name in any
// case) waits or goes on: a walk passes it by as if it were gone.
bool ErasureWaits(const std::string& indexPath);
