// Opening a dupe base (and its backup) of any bytes, then searching and
// adding: the base must stay a whole number of records.
#include <cstdlib>
#include <filesystem>

#include "base/dupe_base.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  fuzz::CleanNode();
  std::string prog = fuzz::Root() + "prog/";
  size_t half = size / 2;
  fuzz::WriteFile(prog + "veldrim.dup", data, half);
  if (size & 1) fuzz::WriteFile(prog + "veldrim.dbk", data + half, size - half);
  fuzz::Guarded([&] {
    TDupeBase base;
    base.lockTries = 1;
    base.Init();
    base.Search(1, static_cast<int32_t>(size), 0x12345678);
    base.Add(1, static_cast<int32_t>(size), 0x12345678);
    if (!base.Search(1, static_cast<int32_t>(size), 0x12345678)) std::abort();
    base.Done();
  });
  std::error_code ec;
  auto bytes = std::filesystem::file_size(prog + "veldrim.dup", ec);
  if (!ec && bytes % 12 != 0) std::abort();
  return 0;
}
