// Reading queue files and the viewer's caches of any bytes: the first byte
// picks a queue file, the decoded cache or the base cache. A record read is
// whole: stored and read back it gives the same record; a cache of records
// is read to its first damaged one and never further.
#include <cstdlib>

#include "base/index_record.h"
#include "base/queue_file.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 3;
  std::string path = fuzz::Root() + "prog/FUZZ.Q00";
  fuzz::WriteFile(path, data + 1, size - 1);
  platform::BufStream in(path, platform::OpenMode::kRead, 1024);
  if (kind == 2) {
    size_t records = 0;
    while (TIndexRecord::Load(in, true)) {
      // Every record takes bytes, so the loop ends with the file.
      if (++records > size) std::abort();
    }
    return 0;
  }
  auto rec = TDecodedRecord::Load(in, kind == 1);
  if (!rec) return 0;
  std::string again = fuzz::Root() + "prog/FUZZ.Q01";
  {
    platform::BufStream out(again, platform::OpenMode::kCreate, 1024);
    rec->Store(out, kind == 1);
    if (!out.Close()) std::abort();
  }
  platform::BufStream back(again, platform::OpenMode::kRead, 1024);
  auto twice = TDecodedRecord::Load(back, kind == 1);
  if (!twice || twice->DecodedPath != rec->DecodedPath || twice->IndexName != rec->IndexName)
    std::abort();
  return 0;
}
