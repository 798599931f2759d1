// The repair tool's header reader on any section file text: parsed from
// the file as re-indexing reads it, and, when it names a file, registered
// in the scratch base.
#include "base/section_writer.h"
#include "repair/reindex.h"
#include "repair/section_header.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  TSectionWriter writer;  // a new run for each input
  const std::string path = fuzz::Root() + "base/0000_1.UUE";
  fuzz::WriteFile(path, data, size);
  TParsedSection parsed;
  ParseSectionFile(path, &parsed);
  if (parsed.Recognised) fuzz::Guarded([&] { RegisterParsedSection(writer, path, parsed); });
  fuzz::CleanNode();
  return 0;
}
