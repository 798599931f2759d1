// An Env that forwards to another and fails chosen operations: the N-th
// write, sync, rename and so on, or every write once a byte budget is spent.
#pragma once

#include <map>

#include "platform/env.h"

namespace platform {

enum class FaultOp { kWrite, kSync, kRename, kReplace, kLink, kCreate, kErase, kMakeDir };

class FaultEnv : public Env {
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

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  int Erase(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int MakeDir(const std::string& path) override;
  int RemoveDir(const std::string& path) override;
  int GetAttr(const std::string& path, uint8_t* attr) override;
  int SetAttr(const std::string& path, uint8_t attr) override;
  int GetFileTime(const std::string& path, uint32_t* dosTime) override;
  int SetFileTime(const std::string& path, uint32_t dosTime) override;
  int FindFiles(const std::string& mask, uint8_t attr, std::vector<FindEntry>* out) override;
  int64_t DiskFree(const std::string& path) override;
  std::string HostPath(const std::string& path) override;
  int SyncFileSystems(const std::vector<std::string>& paths) override;
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                bool discardStdout) override;
  DateTime Now() override;
  uint64_t FreeMemory() override;
  std::string GetVar(const std::string& name) override;
  std::string CurrentDir() override;
  int ChangeDir(const std::string& path) override;
  std::string ProgramDir() override;
  void WriteStdout(const std::string& bytes) override;
  bool StdoutIsTerminal() override;
  int PollKey() override;

  // Used by the files it hands out.
  bool ShouldFail(FaultOp op);
  bool ChargeWrite(size_t n);  // false when the budget is exhausted

 private:
  Env* target_;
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
