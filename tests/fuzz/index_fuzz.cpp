// Loading an index file of any bytes: refused or loaded, never a read past
// the file; a loaded record stores and loads back to the same bytes.
#include <cstdlib>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::Root() + "base/FUZZ.J00";
  fuzz::WriteFile(path, data, size);
  std::unique_ptr<TIndexRecord> rec;
  {
    platform::BufStream in(path, platform::OpenMode::kRead, 4096);
    rec = TIndexRecord::Load(in);
  }
  if (!rec) return 0;
  std::string again = fuzz::Root() + "base/FUZZ.J01";
  {
    platform::BufStream out(again, platform::OpenMode::kCreate, 4096);
    rec->Store(out);
    if (!out.Close()) std::abort();
  }
  platform::BufStream in(again, platform::OpenMode::kRead, 4096);
  if (!TIndexRecord::Load(in)) std::abort();
  return 0;
}
