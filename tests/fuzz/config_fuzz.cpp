// The configuration reader on any text: the input is split at "\n#\n" into
// VELDRIM.CFG, INC.CFG and LIST.LST in the scratch node, so INCLUDE and @
// lists are reached. Every error must end in Fatal, nothing else.
#include <algorithm>
#include <cctype>
#include <string>
#include <unistd.h>

#include "common/config.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string upper = in;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Directory creation and device files would reach outside the scratch node.
  if (upper.find("CREATEDIRS") != std::string::npos || upper.find("/DEV") != std::string::npos ||
      upper.find("/PROC") != std::string::npos || upper.find("/SYS") != std::string::npos)
    return 0;
  fuzz::ResetSettings();
  std::string prog = fuzz::Root() + "prog/";
  const char* names[] = {"VELDRIM.CFG", "INC.CFG", "LIST.LST"};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t end = i < 2 ? in.find("\n#\n", start) : std::string::npos;
    std::string part = in.substr(start, end == std::string::npos ? std::string::npos : end - start);
    fuzz::WriteFile(prog + names[i], reinterpret_cast<const uint8_t*>(part.data()), part.size());
    if (end == std::string::npos) {
      for (int j = i + 1; j < 3; ++j) unlink((prog + names[j]).c_str());
      break;
    }
    start = end + 3;
  }
  platform::GetEnv()->ChangeDir(prog);
  fuzz::Guarded([&] { ReadConfig(prog + "VELDRIM.CFG"); });
  DisposeConfigLists();
  return 0;
}
