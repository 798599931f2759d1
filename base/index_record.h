// The records of the UUE base: one TIndexRecord per target file, kept in an
// index file, with a TSectionRecord for every section received (and, under
// each, the later copies of it). Their stream forms are shared by every
// program, so they are read and written field by field, byte-exact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

// The mark that opens every stored index record: 00 00 00 14h.
constexpr uint32_t kIndexMark = 0x14000000;
// Size of the status block and of a section record's number block.
constexpr size_t kStatusBlockSize = 61;
constexpr size_t kSectionBlockSize = 44;
constexpr size_t kCacheTailSize = 14;

// One received section (or, inside Dupes, one later copy of it).
class TSectionRecord {
 public:
  TSectionRecord() = default;
  TSectionRecord(const std::string& fileName, uint16_t sectionNo, int32_t msgTime,
                 int32_t fromSum, int32_t size);
  virtual ~TSectionRecord() = default;

  // Reads one stream form. False when the stream ends early or the record is
  // implausible (a count larger than the bytes left, dupes below a dupe);
  // bytesLeft is the number of stream bytes this record may use.
  bool Load(platform::BufStream& s, int64_t bytesLeft, bool isDupe = false);
  void Store(platform::BufStream& s) const;

  // Appends a dupe record (Size 0). isLast is accepted and ignored.
  TSectionRecord* AddDupe(const std::string& fileName, uint16_t sectionNo, bool isLast,
                          int32_t msgTime, int32_t fromSum);

  std::string FileName;
  std::vector<std::unique_ptr<TSectionRecord>> Dupes;
  int32_t SectionNo = 0;
  int32_t MsgTime = 0;
  int32_t FromSum = 0;
  int32_t Size = 0;
  uint8_t Reserved[28] = {};
};

// One target file of the base: where it came from, its sections and status.
class TIndexRecord {
 public:
  TIndexRecord() = default;  // zero-filled, no sections
  // A new record: the two names and the group; everything else zero.
  TIndexRecord(const std::string& fileName, const std::string& indexName, int32_t group);
  virtual ~TIndexRecord() = default;
  TIndexRecord(TIndexRecord&&) = default;
  TIndexRecord& operator=(TIndexRecord&&) = default;

  // The stream form: with cacheTail, the viewer's 14-byte cache tail
  // follows the status block (only the viewer's base cache has it; index
  // files never do).
  //
  // Reads one stream form into this record (replacing its contents). False
  // when the mark is wrong or the record is damaged (cut short, counts that
  // can't fit in the bytes left): the record is then left empty.
  bool LoadFrom(platform::BufStream& s, bool cacheTail = false);
  // The same as a new record; nullptr for a refused one.
  static std::unique_ptr<TIndexRecord> Load(platform::BufStream& s, bool cacheTail = false);
  void Store(platform::BufStream& s, bool cacheTail = false) const;
  // The status block in its stored form; the decoded-file record stores
  // the same block in its own layout.
  void PackStatusBlock(uint8_t* block) const;
  void UnpackStatusBlock(const uint8_t* block);

  TSectionRecord* AddSection(const std::string& fileName, uint16_t sectionNo, bool isLast,
                             int32_t msgTime, int32_t fromSum, int32_t size);
  TSectionRecord* FindSection(uint16_t sectionNo) const;
  // Whether sections 1..TotalSections are all present; stored in Complete.
  virtual bool IsComplete();

  std::string IndexName;
  std::string FileName;
  std::string Area;
  std::string MsgFrom;
  std::string MsgTo;
  std::string Comment;
  std::string MsgDate;
  std::vector<std::unique_ptr<TSectionRecord>> Sections;
  // The status block.
  int32_t ErrorNo = 0;
  int32_t TotalSections = 0;
  int32_t FileDate = 0;
  int32_t ErrorLevel = 0;
  int32_t Group = 0;
  int32_t TotalBytes = 0;
  uint8_t Frozen = 0;
  uint8_t Reserved1 = 0;
  uint8_t CommentFlag = 0;
  uint8_t Complete = 0;
  uint8_t Reserved2 = 0;
  int32_t FromZone = 0, FromNet = 0, FromNode = 0, FromPoint = 0;
  uint8_t Dupe = 0;
  uint8_t DupeMoved = 0;
  uint8_t Reserved3[14] = {};
  // Never stored.
  uint8_t Selected = 0;
  // The viewer's cache tail: year, month, day, hour, minute, second; age in days.
  uint16_t CacheTime[6] = {};
  uint16_t CacheAge = 0;
  // Never stored: the file was read less than two seconds after it last
  // changed, so a change within the same two-second file time may follow;
  // the viewer's cache then keeps no time for it.
  uint8_t CacheUnsettled = 0;
};

// The record's CacheTime as a packed DOS date and time (0 for none).
uint32_t PackedCacheTime(const TIndexRecord& r);

// The record of the index file at path, read through a buffer of bufSize;
// nullptr when it holds no index. *readable, when asked, is false when the
// file could not be opened or read.
std::unique_ptr<TIndexRecord> LoadIndexFile(const std::string& path, size_t bufSize,
                                            bool* readable = nullptr);

// True for an index file name (the name part of a path): extension J and
// two hexadecimal digits, any case.
bool IsIndexFileName(const std::string& name);
