// An Env that forwards to another and fails chosen operations: the N-th
// read, write, sync, rename and so on, or every write once a byte budget is spent.
#pragma once

#include <map>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace platform {

enum class FaultOp { kWrite, kSync, kRename, kReplace, kLink, kCreate, kErase, kMakeDir, kRead };

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env* target);

  // Fail the n-th (1-based) operation of this kind from now on counted; 0 clears.
  void FailNth(FaultOp op, int n);
  // Writes fail with kDosDiskFull once this many bytes were written; -1 = no limit.
  void SetDiskBudget(int64_t bytes);
  void SetDiskFree(int64_t bytes);  // what DiskFree reports; -2 = forward
  void SetClock(const DateTime& now);
  void SetFreeMemory(uint64_t bytes);
  int Count(FaultOp op) const;  // operations of this kind seen so far
  bool Fired() const { return fired_; }

  // The calls it changes; every other call goes to the target unchanged.
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  int Erase(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int MakeDir(const std::string& path) override;
  int64_t DiskFree(const std::string& path) override;
  int SyncFileSystems(const std::vector<std::string>& paths) override;
  DateTime Now() override;
  uint64_t FreeMemory() override;

  // Used by the files it hands out.
  bool ShouldFail(FaultOp op);
  bool ChargeWrite(size_t n);  // false when the budget is exhausted

 private:
  std::map<FaultOp, int> count_, failAt_;
  int64_t budget_ = -1;
  int64_t diskFree_ = -2;
  bool fixedClock_ = false;
  DateTime clock_;
  bool fixedMemory_ = false;
  uint64_t memory_ = 0;
  bool fired_ = false;
};

}  // namespace platform
