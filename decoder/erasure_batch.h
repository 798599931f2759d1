// The erasure of decoded indexes: it waits until the files placed for them
// are on disk, and goes in batches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIndexRecord;

// Erases UUE_PATH + IndexName, then every section and dupe section file of
// the index; true when everything went.
bool EraseIndexAndSections(const TIndexRecord& index);

// The base lets go of a placed file only once it is on disk, and one sync
// costs about the same for one file as for many: the erasure of a decoded
// index waits, with its console text and log line, until the next sync of
// the areas touched. Waiting erasures are done every few dozen files or
// megabytes (after a few when the erasures before are done already), and
// when the outermost batch ends (SearchBase holds one over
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

// What was put in place reaches the disk before the base lets go of it:
// the erasure of index waits for the next sync of areas (the directories
// its file went to, bytes long). announced: its followers said "Erasing
// index and uue files...", and its texts say how that went.
void EraseOnceOnDisk(const TIndexRecord& index, const std::vector<std::string>& areas,
                     int64_t bytes, bool announced);

// A batch whose erasures are done is reported at once: the output held
// behind its places waits no longer than that.
void ReportFinishedBatch();
