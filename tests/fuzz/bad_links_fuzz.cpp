// The bad-folder link search on any bad files: the input as one bad file
// and its second half as another, through all three recovery passes, so the
// candidate reader, its order and the check decode all see the input.
#include "base/section_writer.h"
#include "repair/bad_recover.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  TSectionWriter writer;  // a new run for each input
  fuzz::WriteFile(fuzz::Root() + "bad/A.UUE", data, size);
  fuzz::WriteFile(fuzz::Root() + "bad/B.U00", data + size / 2, size - size / 2);
  TBadSender sender{"UUE.TEST", "Poster", "All", 2, 5020, 1, 0};
  for (int pass = 2; pass <= 3; ++pass) {
    int markers = 0;
    CollectLinkedBadFiles(sender, "6a000000", pass, &markers);
  }
  fuzz::Guarded([&] { RecoverBadFolder(writer); });
  fuzz::CleanNode();
  return 0;
}
