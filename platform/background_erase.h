// Erasures that go on while the caller works on: where a file system
// discards freed blocks at once, every erasure waits for the disk, and the
// sync before a batch of them, and the batch, take as long as decoding the
// next few files.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"

namespace platform {

class BackgroundErasure {
 public:
  struct Results {
    int sync = kDosOk;       // of SyncFileSystems; nothing was erased unless kDosOk
    std::vector<int> erased;  // the DOS errors in the paths' order
  };

  BackgroundErasure() = default;
  ~BackgroundErasure();  // waits for what was started
  BackgroundErasure(const BackgroundErasure&) = delete;
  BackgroundErasure& operator=(const BackgroundErasure&) = delete;

  // Once what was started before is done: env->SyncFileSystems(syncPaths),
  // then, when that succeeded, env->EraseFiles(paths), passing by a name
  // that is missing or a directory. With the host Env
  // this runs on a thread of its own, the paths resolved here first (a
  // later change of the current directory must not move them); any other
  // Env (a fault-injecting one counts its calls) does it at once in this
  // thread.
  void Start(Env* env, const std::vector<std::string>& syncPaths,
             const std::vector<std::string>& paths);
  // Waits for what was started; Results{} when nothing was.
  Results Wait();
  // True when Wait would not wait.
  bool Done() const { return done_.load(std::memory_order_acquire); }

 private:
  std::thread worker_;
  Results results_;
  std::atomic<bool> done_{true};
};

}  // namespace platform
