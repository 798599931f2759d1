/*
 * Creates one scratch node per process on the first call of Root and removes it at exit. Settings
 * and the node outlive a single input, so targets use ResetSettings and CleanNode to keep one
 * input from affecting the next.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {
// Leaked on purpose: the exit handler below runs after static destructors.
const std::string* RootPath = nullptr;
void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(*RootPath, ec);
}
}  // namespace

const std::string& Root() {
  if (!RootPath) {
    RootPath = new std::string("/tmp/veldrim-fuzz-" + std::to_string(getpid()) + "/");
    for (const char* sub : {"base", "bad", "in", "prog"}) fs::create_directories(*RootPath + sub);
    setenv("VELDRIM_DIR", (*RootPath + "prog/").c_str(), 1);
    // Registered only once RootPath is set, so RemoveRoot never dereferences null.
    std::atexit(RemoveRoot);
  }
  return *RootPath;
}

void ResetSettings() {
  Settings = TSettings{};
  CreateConfigLists();
  Settings.Quiet = 1;
  Settings.NoColor = 1;
  Settings.Debug = 0;
  Settings.Logging = kLoggingNone;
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
  // An empty input may come with a null pointer; the file is still created or truncated to
  // nothing.
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// An exception other than FatalExit passes through and ends the fuzz run as a crash.
void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const FatalExit&) {
  }
}

}  // namespace fuzz
