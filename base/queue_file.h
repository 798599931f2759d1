// Queue files: for every decoded file, the decoder leaves one decoded-file
// record followed by the file's description lines in the description
// directory, where the viewer finds it beside the index files of the base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/index_record.h"
#include "platform/stream.h"

// The directory queue files are written to and looked for in (with its
// trailing separator, as the configuration gives it); empty until set.
extern std::string QueueDir;
void SetQueueDir(const std::string& dir);

// The first free queue file name (no directory) for an index file name: the
// name part kept whole, the extension Q00, Q01 ... QFF. Empty, with the
// failure shown and logged, when all 256 are taken.
std::string NextQueueFileName(const std::string& indexName);

// The record of one decoded file: the index record it came from (without
// sections), the queue file's own name in IndexName, the decoded file's size
// in TotalBytes, and where the file went.
class TDecodedRecord : public TIndexRecord {
 public:
  TDecodedRecord() = default;  // zero-filled
  // The texts and the status block of index, and decodedPath. IndexName,
  // Extension and the size are the caller's to fill.
  TDecodedRecord(const TIndexRecord& index, const std::string& decodedPath);

  // The stored form: status block, the texts, the date; with cacheTail (the
  // viewer's cache) the text position follows. No mark, no sections.
  void Store(platform::BufStream& s, bool cacheTail = false) const;
  // Reads the stored form back; nullptr when it is cut short or unreadable
  // (the stream's error then tells an end from a failing read). Without
  // cacheTail (a queue file) TextPos is where the description lines start.
  static std::unique_ptr<TDecodedRecord> Load(platform::BufStream& s, bool cacheTail = false);
  // A decoded file is complete by definition.
  bool IsComplete() override;

  std::string DecodedPath;  // the decoded file's real host path
  std::string Extension;    // of the destination name, without the dot
  int32_t TextPos = 0;      // stream position of the first description line
};

// Whether a record in a list is a decoded file's, or a plain index's (not
// null and no decoded file's).
inline bool IsDecodedRecord(const TIndexRecord& r) {
  return dynamic_cast<const TDecodedRecord*>(&r) != nullptr;
}
inline bool IsPlainIndexRecord(const TIndexRecord* r) { return r && !IsDecodedRecord(*r); }

// Appends the lines of a text file to the stream as length-prefixed strings
// (a leading '@' stored as 01h) and erases the text file. A file that can't
// be opened appends nothing and stays.
void AppendDescriptionLines(platform::BufStream& s, const std::string& textFile);

// Writes the queue file of a decoded file: the record and the lines of
// textFile. The file is written under a temporary name and appears under its
// queue name only when whole; false when no queue file was made.
bool WriteQueueFile(const TIndexRecord& index, const std::string& decodedPath,
                    const std::string& textFile, const std::string& extension, int32_t size);
