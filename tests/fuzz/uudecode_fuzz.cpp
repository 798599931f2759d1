// The internal uudecoder on any section file text, in each of its modes.
#include "base/uudecoder.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in = fuzz::Root() + "base/0000_1.UUE";
  std::string out = fuzz::Root() + "base/OUT.BIN";
  fuzz::WriteFile(in, data, size);
  UuDecodeOptions options;
  options.StartInData = size % 2;
  options.TearlineSwitch = (size / 2) % 2;
  UuDecodeCheck check{};
  platform::BufStream output(out, platform::OpenMode::kCreate, 4096);
  DecodeSectionFile(in, output, check, options);
  DecodeSectionFile(in, output, check, options);  // a second section continues the file
  output.Close();
  return 0;
}
