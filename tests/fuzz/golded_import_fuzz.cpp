// The GoldEd export reader on any text: every section it finds is stored
// in the scratch base through the section writer.
#include "base/section_writer.h"
#include "repair/import.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  TSectionWriter writer;  // a new run for each input
  const std::string path = fuzz::Root() + "in/export.txt";
  fuzz::WriteFile(path, data, size);
  {
    TMsgText text(writer, kMsgTextSize);
    fuzz::Guarded([&] { ImportGoldEdFile(writer, path); });
  }
  fuzz::CleanNode();
  return 0;
}
