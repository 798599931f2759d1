/*
 * Holds the process-wide Env pointer and program path, and the Env helpers built on other calls. A
 * null pointer stands for the host Env, so GetEnv gives a usable Env before SetEnv was ever
 * called.
 */
#include <cstdint>

#include "platform/env.h"

namespace platform {

namespace {

std::string& Argv0() {
  // Never deleted, so code running during static destruction can still read it.
  static std::string* argv0 = new std::string;
  return *argv0;
}

Env*& Current() {
  static Env* env = nullptr;
  return env;
}

}  // namespace

std::vector<int> Env::EraseFiles(const std::vector<std::string>& paths, bool passMissing) {
  std::vector<int> results;
  for (const std::string& path : paths) {
    uint8_t attr = 0;
    const bool pass = passMissing && (GetAttr(path, &attr) != kDosOk || (attr & kAttrDirectory));
    results.push_back(pass ? kDosOk : Erase(path));
  }
  return results;
}

Env* GetEnv() {
  Env* env = Current();
  return env ? env : HostEnv();
}

Env* SetEnv(Env* env) {
  // Taken through GetEnv, so the caller gets the host Env rather than null.
  Env* previous = GetEnv();
  Current() = env;
  return previous;
}

void SetProgramPath(const std::string& argv0) { Argv0() = argv0; }

const std::string& ProgramArgv0() { return Argv0(); }

int32_t DiskFree32(const std::string& path) {
  int64_t free = GetEnv()->DiskFree(path);
  if (free < 0) return -1;
  return free > INT32_MAX ? INT32_MAX : static_cast<int32_t>(free);
}

}  // namespace platform
