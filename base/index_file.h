// Writing an index file whole in place of the old one: the record goes to a
// temporary beside it, which is renamed over it only once it is complete,
// so a failed or killed write leaves the old index as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/index_record.h"

struct TStoreIndex {
  // Put on disk before the rename; scan leaves it off and syncs a batch.
  bool sync = true;
  // The packed DOS time the new file takes before it is put in place, so
  // that caches which go by the time see no change.
  std::optional<uint32_t> fileTime;
  size_t bufSize = 4096;
  // No file at path yet: written under its own name, exclusively.
  bool inPlaceWhenNew = false;
};

// Stores the index record (without the cache tail) at path. False on a
// failure, with *error (when given) the stream status or DOS error; the old
// file stays and no temporary is left.
bool StoreIndexFile(const TIndexRecord& index, const std::string& path, const TStoreIndex& how,
                    int* error = nullptr);
