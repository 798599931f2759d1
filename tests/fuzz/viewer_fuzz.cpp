// The viewer's readers of outside input on any bytes: the first byte picks
// the setup file image, VELDRIM.CFG (which may INCLUDE itself), extension
// file lines, or terminal input for the key decoder.
#include <string>

#include "platform/env.h"
#include "platform/tui/keys.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      TViewerSetup setup;
      if (SetupFromBytes(in, &setup) && SetupToBytes(setup).size() != kSetupFileSize) __builtin_trap();
      break;
    }
    case 1: {
      std::string path = fuzz::Root() + "prog/VELDRIM.CFG";
      fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(in.data()), in.size());
      platform::GetEnv()->ChangeDir(fuzz::Root() + "prog/");
      ViewerConfig = TViewerConfig();
      ReadViewerConfig(path);
      break;
    }
    case 2: {
      size_t start = 0;
      while (start <= in.size()) {
        size_t end = in.find('\n', start);
        if (end == std::string::npos) end = in.size();
        ParseViewerExtLine(in.substr(start, end - start));
        start = end + 1;
      }
      break;
    }
    default:
      tui::DecodeAll(in);
      break;
  }
  return 0;
}
