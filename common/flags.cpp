/*
 * Works out the flag directory on each call, so a changed setting counts at once.
 */
#include "common/flags.h"

#include <memory>

#include "common/settings.h"
#include "platform/env.h"
#include "platform/path.h"

std::string FlagDir() {
  if (!Settings.FlagsPath.empty()) return Settings.FlagsPath;
  return platform::GetEnv()->ProgramDir();
}

void CreateFlag(const std::string& name) {
  std::unique_ptr<platform::File> file;
  // No separator is added, so the directory must end in one.
  if (platform::GetEnv()->Open(FlagDir() + name, platform::OpenMode::kCreate, &file) == 0)
    file->Close();
}

bool FlagExists(const std::string& name) {
  return platform::FileExists(name) || platform::FileExists(FlagDir() + name);
}
