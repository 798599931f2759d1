#include "decoder/file_crc.h"

#include "base/dupe_base.h"
#include "common/strings.h"

uint32_t FileCrc32(const std::string& path) {
  int32_t size = 0;
  uint32_t crc = 0;
  TDupeBase::FileCrc(path, size, crc);  // the dupe base reads files the same way
  return size < 0 ? 0 : crc;
}

std::string FileCrcHex(const std::string& path) { return LongToHex(FileCrc32(path)); }
