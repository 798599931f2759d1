#include "platform/background_erase.h"

#include <cctype>
#include <utility>

#include "platform/path.h"

namespace platform {

namespace {

BackgroundErasure::Results SyncThenErase(Env* env, const std::vector<std::string>& syncPaths,
                                         const std::vector<std::string>& paths) {
  BackgroundErasure::Results results;
  results.sync = env->SyncFileSystems(syncPaths);
  if (results.sync == kDosOk) results.erased = env->EraseFiles(paths, true);
  return results;
}

bool IsAbsolutePath(const std::string& path) {
  return (!path.empty() && IsSeparator(path[0])) ||
         (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

// Host paths do not depend on the current directory; a path that resolves
// to nothing stays as it is and fails the same way later. A whole path
// (from the root or a drive) already doesn't.
std::vector<std::string> Resolved(Env* env, const std::vector<std::string>& paths) {
  std::vector<std::string> resolved;
  resolved.reserve(paths.size());
  for (const std::string& path : paths) {
    if (IsAbsolutePath(path)) {
      resolved.push_back(path);
      continue;
    }
    std::string host = env->HostPath(path);
    resolved.push_back(host.empty() ? path : std::move(host));
  }
  return resolved;
}

}  // namespace

BackgroundErasure::~BackgroundErasure() { Wait(); }

void BackgroundErasure::Start(Env* env, const std::vector<std::string>& syncPaths,
                              const std::vector<std::string>& paths) {
  Wait();
  if (env != HostEnv()) {
    results_ = SyncThenErase(env, syncPaths, paths);
    return;
  }
  done_.store(false, std::memory_order_release);
  worker_ = std::thread([this, env, syncs = Resolved(env, syncPaths), files = Resolved(env, paths)] {
    results_ = SyncThenErase(env, syncs, files);
    done_.store(true, std::memory_order_release);
  });
}

BackgroundErasure::Results BackgroundErasure::Wait() {
  if (worker_.joinable()) worker_.join();
  return std::exchange(results_, Results{});
}

}  // namespace platform
