// The decoder's description scan on any first-section text: description
// blocks, COMMENT and REPLACES lines, foreign blocks and their rewrite.
#include "base/index_record.h"
#include "decoder/decoding.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string section = fuzz::Root() + "base/0000_1.UUE";
  fuzz::WriteFile(section, data, size);
  TIndexRecord index;
  index.IndexName = "FOO.J00";
  index.FileName = "FOO.ZIP";
  index.Area = "FUZZ.AREA";
  index.Comment = "a comment from the subject line";
  index.TotalSections = 1;
  index.AddSection("0000_1.UUE", 1, true, 0, 0, static_cast<int32_t>(size));
  TFileChoices choices;
  for (int i = 0; i < 5; ++i) choices.UseFields[i] = (size >> i) & 1;
  choices.AreaDirDest = (size >> 5) & 1;
  fuzz::Guarded([&] { PrepareSections(section, index, choices); });
  return 0;
}
