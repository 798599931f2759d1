#include "platform/publish.h"

#include "platform/env.h"

namespace platform {

int PublishUnderFreeName(const std::string& temp, const std::function<std::string()>& nextName,
                         int tries, std::string* placed) {
  Env* env = GetEnv();
  for (int attempt = 0; attempt < tries; ++attempt) {
    const std::string name = nextName();
    if (name.empty()) break;
    const int rc = env->Rename(temp, name);
    if (rc == kDosOk) {
      *placed = name;
      return kDosOk;
    }
    // A refused rename is a clash only when the name is there now; else it
    // is the directory's own error.
    uint8_t attr = 0;
    if ((rc != kDosAccessDenied && rc != kDosFileExists) ||
        env->GetAttr(name, &attr) != kDosOk)
      return rc;
  }
  return kDosFileExists;
}

}  // namespace platform
