// The GoldEd export reader on any text: every section it finds is stored
// in the scratch base through the section writer.
#include "base/section_names.h"
#include "base/section_writer.h"
#include "repair/import.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  ResetSectionWriter();
  const std::string path = fuzz::Root() + "in/export.txt";
  fuzz::WriteFile(path, data, size);
  {
    TMsgText text(kMsgTextSize);
    fuzz::Guarded([&] { ImportGoldEdFile(path); });
  }
  fuzz::CleanNode();
  return 0;
}
