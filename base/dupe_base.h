// The dupe base: every decoded file remembered by its size and content
// CRC-32, so a file posted again under any name is recognised. One flat file
// "veldrim.dup" of 12-byte records in the program directory, with a full
// copy "veldrim.dbk" rewritten at every open; "$tmp$.dup" is a temporary
// base of the same form for one run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

// One stored record: Size, NameCrc, DataCrc, each 4 bytes little-endian.
struct DupeRecord {
  int32_t Size = 0;
  uint32_t NameCrc = 0;  // CRC register over the name, not complemented
  uint32_t DataCrc = 0;  // standard CRC-32 of the content
};

enum : int { kDupeRecordSize = 12 };

class TDupeBase {
 public:
  TDupeBase() = default;
  ~TDupeBase();
  TDupeBase(const TDupeBase&) = delete;
  TDupeBase& operator=(const TDupeBase&) = delete;

  // Opens (restoring from or creating) the program's base and rewrites the
  // backup; Fatal "Can't work with dupebase!" when that fails or the base
  // stays locked by another program.
  void Init();
  // Creates the empty temporary base; Fatal on failure.
  void InitTemp();
  void Done();      // closes the base
  void DoneTemp();  // closes and erases the temporary base

  // True when a record has this Size and DataCrc (the name is not compared).
  bool Search(uint32_t nameCrc, int32_t size, uint32_t dataCrc);
  // Appends one record behind the last whole one and writes it through.
  void Add(uint32_t nameCrc, int32_t size, uint32_t dataCrc);
  // Size and content CRC-32 of a file; size -1 when it can't be read.
  static void FileCrc(const std::string& fileName, int32_t& size, uint32_t& dataCrc);
  static uint32_t NameCrc(const std::string& name);
  // True for an empty or known file; a new file is added.
  bool IsDupe(const std::string& fileName, const std::string& name);

  // How long Init waits for another program's lock: tries, pause between.
  int lockTries = 50;
  int lockPauseMs = 100;

 private:
  void OpenLocked(const std::string& path, platform::OpenMode mode);
  void Close();
  std::unique_ptr<platform::File> file_;
  std::string path_;
};
