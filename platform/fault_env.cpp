/*
 * Wraps an Env to inject failures, fixed figures and a simulated power cut. A changing call first
 * passes Step, which counts changes and refuses them after the cut, then ShouldFail where the call
 * has a fault kind, and only then reaches the target. For the power cut, a shadow directory holds
 * what would have survived on disk: FileSynced updates one file's content there, and
 * SyncFileSystems mirrors whole file systems, names included. PowerCut has to be called while
 * shadow is already a copy of world, because the inode map is built on that assumption.
 */
#include "platform/fault_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// lstat, so a symbolic link gives its own inode and not its target's. 0 stands for a name that
// can't be read.
uint64_t InodeOf(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// A file of the target Env whose reads, writes and syncs can be made to
// fail, and that tells the power cut what it changes.
class FaultFile : public File {
 public:
  // The inode is taken at open, so a later sync can tell whether the name still belongs to this
  // file. Without a power cut hostPath is empty and the inode 0, which makes FileSynced do
  // nothing.
  FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::string hostPath)
      : env_(env), base_(std::move(base)), hostPath_(std::move(hostPath)),
        ino_(InodeOf(hostPath_)) {}
  int Read(void* buf, size_t n, size_t* got) override {
    if (env_->ShouldFail(FaultOp::kRead)) {
      *got = 0;
      return kDosReadFault;
    }
    return base_->Read(buf, n, got);
  }
  int Write(const void* buf, size_t n) override {
    // The order matters: a write refused by the cut isn't counted as a write, and one failed by an
    // injected fault doesn't use up the disk budget.
    if (!env_->Step()) return kDosWriteFault;
    if (env_->ShouldFail(FaultOp::kWrite)) return kDosWriteFault;
    if (!env_->ChargeWrite(n)) return kDosDiskFull;
    return base_->Write(buf, n);
  }
  int Seek(int64_t pos) override { return base_->Seek(pos); }
  int64_t Tell() override { return base_->Tell(); }
  int64_t Size() override { return base_->Size(); }
  // Counts as a change for the power cut but has no fault kind of its own.
  int Truncate() override { return env_->Step() ? base_->Truncate() : kDosWriteFault; }
  int Sync() override {
    if (!env_->Step()) return kDosWriteFault;
    if (env_->ShouldFail(FaultOp::kSync)) return kDosWriteFault;
    int rc = base_->Sync();
    if (rc == kDosOk) env_->FileSynced(hostPath_, ino_);
    return rc;
  }
  int Lock() override { return base_->Lock(); }
  int LockWait() override { return base_->LockWait(); }
  int Close() override { return base_->Close(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
  std::string hostPath_;
  // Must stay declared after hostPath_: members are initialised in declaration order and this one
  // is computed from hostPath_.
  uint64_t ino_;
};

}  // namespace

FaultEnv::FaultEnv(Env* target) : EnvWrapper(target) {}

// n counts from now, not from the start: after 3 writes, FailNth(kWrite, 2) fails the 5th. Zero or
// less disarms the fault.
void FaultEnv::FailNth(FaultOp op, int n) {
  if (n <= 0) {
    failAt_.erase(op);
  } else {
    failAt_[op] = count_[op] + n;
  }
}

// A negative budget means no limit.
void FaultEnv::SetDiskBudget(int64_t bytes) { budget_ = bytes; }
// -2 passes the question to the target; -1 is a real answer, a drive that doesn't exist.
void FaultEnv::SetDiskFree(int64_t bytes) { diskFree_ = bytes; }

void FaultEnv::SetClock(const DateTime& now) {
  fixedClock_ = true;
  clock_ = now;
}

void FaultEnv::SetFreeMemory(uint64_t bytes) {
  fixedMemory_ = true;
  memory_ = bytes;
}

int FaultEnv::Count(FaultOp op) const {
  auto it = count_.find(op);
  return it == count_.end() ? 0 : it->second;
}

// Counts every call, armed or not, so Count works without a fault set. The test is for equality,
// so a fault fires once and later calls go through.
bool FaultEnv::ShouldFail(FaultOp op) {
  int n = ++count_[op];
  auto it = failAt_.find(op);
  if (it == failAt_.end() || it->second != n) return false;
  fired_ = true;
  return true;
}

// All or nothing: with 10 bytes left a write of 6 passes and leaves 4, then one of 5 fails without
// writing any part. The budget then drops to 0, so even a write of 4 fails afterwards.
bool FaultEnv::ChargeWrite(size_t n) {
  if (budget_ < 0) return true;
  if (static_cast<uint64_t>(budget_) < n) {
    budget_ = 0;
    fired_ = true;
    return false;
  }
  budget_ -= static_cast<int64_t>(n);
  return true;
}

int FaultEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  out->reset();
  // The three excluded modes need an existing file. The others count as a change even when the
  // file turns out to exist.
  const bool creates =
      mode != OpenMode::kRead && mode != OpenMode::kReadPlain && mode != OpenMode::kReadWrite;
  if (creates && !Step()) return kDosAccessDenied;
  if (creates && ShouldFail(FaultOp::kCreate)) return kDosAccessDenied;
  std::unique_ptr<File> base;
  int rc = target()->Open(path, mode, &base);
  if (rc != kDosOk) return rc;
  *out = std::make_unique<FaultFile>(this, std::move(base),
                                     world_.empty() ? std::string() : target()->HostPath(path));
  return kDosOk;
}

int FaultEnv::Erase(const std::string& path) {
  if (!Step() || ShouldFail(FaultOp::kErase)) return kDosAccessDenied;
  return target()->Erase(path);
}

int FaultEnv::Rename(const std::string& from, const std::string& to) {
  // Checked before Step, so a move across file systems uses up neither a change nor a fault count.
  if (!SameFileSystem(from, to)) return kDosNotSameDevice;
  if (!Step() || ShouldFail(FaultOp::kRename)) return kDosAccessDenied;
  return target()->Rename(from, to);
}

int FaultEnv::Replace(const std::string& from, const std::string& to) {
  if (!SameFileSystem(from, to)) return kDosNotSameDevice;
  if (!Step() || ShouldFail(FaultOp::kReplace)) return kDosAccessDenied;
  return target()->Replace(from, to);
}

int FaultEnv::Link(const std::string& from, const std::string& to) {
  if (!SameFileSystem(from, to)) return kDosNotSameDevice;
  if (!Step() || ShouldFail(FaultOp::kLink)) return kDosAccessDenied;
  return target()->Link(from, to);
}

int FaultEnv::MakeDir(const std::string& path) {
  if (!Step() || ShouldFail(FaultOp::kMakeDir)) return kDosAccessDenied;
  return target()->MakeDir(path);
}

int FaultEnv::RemoveDir(const std::string& path) {
  return Step() ? target()->RemoveDir(path) : kDosAccessDenied;
}

int FaultEnv::SetAttr(const std::string& path, uint8_t attr) {
  return Step() ? target()->SetAttr(path, attr) : kDosAccessDenied;
}

int FaultEnv::SetFileTime(const std::string& path, uint32_t dosTime) {
  return Step() ? target()->SetFileTime(path, dosTime) : kDosAccessDenied;
}

int64_t FaultEnv::DiskFree(const std::string& path) {
  return diskFree_ == -2 ? target()->DiskFree(path) : diskFree_;
}

int FaultEnv::SyncFileSystems(const std::vector<std::string>& paths) {
  if (!Step()) return kDosWriteFault;
  if (ShouldFail(FaultOp::kSync)) return kDosWriteFault;
  // Runs before the target's sync, so what the hook writes is still covered by it.
  if (syncHook_) syncHook_();
  int rc = target()->SyncFileSystems(paths);
  if (rc != kDosOk || world_.empty()) return rc;
  std::set<std::string> done;
  for (const std::string& path : paths) {
    if (WorldRel(target()->HostPath(path)).empty()) continue;
    // One path inside world is enough: the single file system covers world's own files and all its
    // directories, so the remaining paths add nothing.
    if (oneFileSystem_) {
      Mirror("");
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(world_, ec))
        if (e.is_directory() && !e.is_symlink()) Mirror(e.path().filename().string());
      break;
    }
    // This local hides the namespace alias fs until the end of the loop body.
    const std::string fs = FileSystemOf(path);
    if (done.insert(fs).second) Mirror(fs);
  }
  return rc;
}

// Gives a name to compare. With world /w, "/w/a/x.txt" gives "a", "/w/x.txt" gives the empty name
// of world's own files, and a path outside gives "/", which no entry can be called.
std::string FaultEnv::FileSystemOf(const std::string& path) {
  const std::string rel = WorldRel(target()->HostPath(path));
  if (rel.empty()) return "/";  // outside world
  if (oneFileSystem_ || rel == ".") return "";
  // The entry of world the path lies in, when it is a directory.
  std::string first = fs::path(rel).begin()->string();
  std::error_code ec;
  if (!fs::is_directory(fs::path(world_) / first, ec)) first.clear();
  return first;
}

bool FaultEnv::SameFileSystem(const std::string& a, const std::string& b) {
  return world_.empty() || FileSystemOf(a) == FileSystemOf(b);
}

void FaultEnv::PowerCut(const std::string& world, const std::string& shadow, int n,
                        bool exitAtCut, bool oneFileSystem) {
  oneFileSystem_ = oneFileSystem;
  world_ = fs::path(world).lexically_normal().string();
  while (world_.size() > 1 && world_.back() == '/') world_.pop_back();
  shadow_ = shadow;
  cutAt_ = n;
  steps_ = 0;
  exitAtCut_ = exitAtCut;
  cut_ = false;
  shadowInode_.clear();
  // The caller's copy stands for what world holds now.
  NoteShadowInodes("");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(world_, ec))
    if (e.is_directory() && !e.is_symlink()) NoteShadowInodes(e.path().filename().string());
}

// The n-th change itself is lost: with cutAt_ 3, two changes pass and the third is refused before
// it is made. Zero or less never cuts.
bool FaultEnv::Step() {
  if (cut_) return false;
  if (cutAt_ <= 0 || ++steps_ < cutAt_) return true;
  // _exit skips destructors and stream flushing, so nothing tidies up after the cut.
  if (exitAtCut_) _exit(kPowerCutExit);
  cut_ = true;
  return false;
}

std::string FaultEnv::WorldRel(const std::string& hostPath) const {
  if (world_.empty() || hostPath.empty()) return {};
  const std::string norm = fs::path(hostPath).lexically_normal().string();
  if (norm.compare(0, world_.size(), world_) != 0) return {};
  if (norm.size() == world_.size()) return ".";
  // Keeps "/w2/x" from passing as part of "/w" on the shared prefix.
  if (norm[world_.size()] != '/') return {};
  std::string rel = norm.substr(world_.size() + 1);
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  return rel.empty() ? "." : rel;
}

// The inodes of the names under rel in world (rel "": world's own files;
// else the whole tree of that entry), which shadow now holds.
void FaultEnv::NoteShadowInodes(const std::string& rel) {
  std::error_code ec;
  const fs::path top = rel.empty() ? fs::path(world_) : fs::path(world_) / rel;
  if (rel.empty()) {
    for (const auto& e : fs::directory_iterator(top, ec)) {
      const std::string name = e.path().filename().string();
      shadowInode_[name] = InodeOf(e.path().string());
    }
    return;
  }
  // Keys are paths relative to world, the form WorldRel gives, so FileSynced can look them up
  // directly.
  shadowInode_[rel] = InodeOf(top.string());
  for (auto it = fs::recursive_directory_iterator(top, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    shadowInode_[fs::relative(it->path(), world_, ec).string()] = InodeOf(it->path().string());
  }
}

void FaultEnv::Mirror(const std::string& rel) {
  std::error_code ec;
  const fs::path live = fs::path(world_), durable = fs::path(shadow_);
  if (rel.empty()) {
    // World's own files; its directories are file systems of their own.
    for (const auto& e : fs::directory_iterator(durable, ec))
      if (!e.is_directory()) {
        // Removed first, so that names erased or renamed in world since the last sync vanish from
        // shadow too.
        fs::remove(e.path(), ec);
        shadowInode_.erase(e.path().filename().string());
      }
    for (const auto& e : fs::directory_iterator(live, ec))
      if (!e.is_directory() || e.is_symlink()) {
        fs::copy(e.path(), durable / e.path().filename(), fs::copy_options::copy_symlinks, ec);
        shadowInode_[e.path().filename().string()] = InodeOf(e.path().string());
      }
    return;
  }
  fs::remove_all(durable / rel, ec);
  for (auto it = shadowInode_.begin(); it != shadowInode_.end();) {
    const std::string& name = it->first;
    // The slash in the prefix keeps "ab" when "a" is mirrored, while "a/x" goes.
    if (name == rel || name.compare(0, rel.size() + 1, rel + "/") == 0)
      it = shadowInode_.erase(it);
    else
      ++it;
  }
  fs::copy(live / rel, durable / rel,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  NoteShadowInodes(rel);
}

// Syncing a file makes its content durable, not its name. A newly created file isn't in the map
// until its file system is mirrored, so nothing is copied for it; a known file that still has its
// name and inode gets its new content in shadow.
void FaultEnv::FileSynced(const std::string& hostPath, uint64_t ino) {
  const std::string rel = WorldRel(hostPath);
  if (rel.empty() || rel == "." || ino == 0) return;
  auto it = shadowInode_.find(rel);
  // The content of a file whose name on disk is another file's, or none,
  // is on disk under no name.
  if (it == shadowInode_.end() || it->second != ino || InodeOf(hostPath) != ino) return;
  std::error_code ec;
  fs::copy_file(hostPath, fs::path(shadow_) / rel, fs::copy_options::overwrite_existing, ec);
}

// A fixed clock stands still: each call returns the same time.
DateTime FaultEnv::Now() { return fixedClock_ ? clock_ : target()->Now(); }
uint64_t FaultEnv::FreeMemory() { return fixedMemory_ ? memory_ : target()->FreeMemory(); }

}  // namespace platform
