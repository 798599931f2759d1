#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"

namespace fs = std::filesystem;

namespace fuzz {

const std::string& Root() {
  static const std::string root = [] {
    std::string dir = "/tmp/veldrim-fuzz-" + std::to_string(getpid()) + "/";
    for (const char* sub : {"base", "bad", "in", "prog"}) fs::create_directories(dir + sub);
    setenv("VELDRIM_DIR", (dir + "prog/").c_str(), 1);
    std::atexit([] { std::error_code ec; fs::remove_all(Root(), ec); });
    return dir;
  }();
  return root;
}

void ResetSettings() {
  Settings = TSettings{};
  CreateConfigLists();
  Settings.Quiet = 1;
  Settings.NoColor = 1;
  Settings.Debug = 0;
  Settings.Logging = 0;
  Settings.UuePath = Root() + "base/";
  Settings.BadPath = Root() + "bad/";
}

void CleanNode() {
  for (const char* sub : {"base", "bad", "in", "prog"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Root() + sub, ec)) fs::remove_all(e.path(), ec);
  }
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const FatalExit&) {
  }
}

}  // namespace fuzz
