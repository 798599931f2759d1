#include "platform/fault_env.h"

namespace platform {

namespace {

// A file of the target Env whose reads, writes and syncs can be made to fail.
class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base) : env_(env), base_(std::move(base)) {}
  int Read(void* buf, size_t n, size_t* got) override {
    if (env_->ShouldFail(FaultOp::kRead)) {
      *got = 0;
      return kDosReadFault;
    }
    return base_->Read(buf, n, got);
  }
  int Write(const void* buf, size_t n) override {
    if (env_->ShouldFail(FaultOp::kWrite)) return kDosWriteFault;
    if (!env_->ChargeWrite(n)) return kDosDiskFull;
    return base_->Write(buf, n);
  }
  int Seek(int64_t pos) override { return base_->Seek(pos); }
  int64_t Tell() override { return base_->Tell(); }
  int64_t Size() override { return base_->Size(); }
  int Truncate() override { return base_->Truncate(); }
  int Sync() override {
    if (env_->ShouldFail(FaultOp::kSync)) return kDosWriteFault;
    return base_->Sync();
  }
  int Lock() override { return base_->Lock(); }
  int Close() override { return base_->Close(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
};

}  // namespace

FaultEnv::FaultEnv(Env* target) : EnvWrapper(target) {}

void FaultEnv::FailNth(FaultOp op, int n) {
  if (n <= 0) {
    failAt_.erase(op);
  } else {
    failAt_[op] = count_[op] + n;
  }
}

void FaultEnv::SetDiskBudget(int64_t bytes) { budget_ = bytes; }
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

bool FaultEnv::ShouldFail(FaultOp op) {
  int n = ++count_[op];
  auto it = failAt_.find(op);
  if (it == failAt_.end() || it->second != n) return false;
  fired_ = true;
  return true;
}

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
  if (mode != OpenMode::kRead && mode != OpenMode::kReadPlain && mode != OpenMode::kReadWrite &&
      ShouldFail(FaultOp::kCreate))
    return kDosAccessDenied;
  std::unique_ptr<File> base;
  int rc = target()->Open(path, mode, &base);
  if (rc != kDosOk) return rc;
  *out = std::make_unique<FaultFile>(this, std::move(base));
  return kDosOk;
}

int FaultEnv::Erase(const std::string& path) {
  if (ShouldFail(FaultOp::kErase)) return kDosAccessDenied;
  return target()->Erase(path);
}

int FaultEnv::Rename(const std::string& from, const std::string& to) {
  if (ShouldFail(FaultOp::kRename)) return kDosAccessDenied;
  return target()->Rename(from, to);
}

int FaultEnv::Replace(const std::string& from, const std::string& to) {
  if (ShouldFail(FaultOp::kReplace)) return kDosAccessDenied;
  return target()->Replace(from, to);
}

int FaultEnv::Link(const std::string& from, const std::string& to) {
  if (ShouldFail(FaultOp::kLink)) return kDosAccessDenied;
  return target()->Link(from, to);
}

int FaultEnv::MakeDir(const std::string& path) {
  if (ShouldFail(FaultOp::kMakeDir)) return kDosAccessDenied;
  return target()->MakeDir(path);
}

int64_t FaultEnv::DiskFree(const std::string& path) {
  return diskFree_ == -2 ? target()->DiskFree(path) : diskFree_;
}

int FaultEnv::SyncFileSystems(const std::vector<std::string>& paths) {
  if (ShouldFail(FaultOp::kSync)) return kDosWriteFault;
  return target()->SyncFileSystems(paths);
}

DateTime FaultEnv::Now() { return fixedClock_ ? clock_ : target()->Now(); }
uint64_t FaultEnv::FreeMemory() { return fixedMemory_ ? memory_ : target()->FreeMemory(); }

}  // namespace platform
