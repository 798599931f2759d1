// An Env that forwards to another and fails chosen operations: the N-th
// read, write, sync, rename and so on, or every write once a byte budget is
// spent; or cuts the power at the N-th change of the files.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace platform {

enum class FaultOp { kWrite, kSync, kRename, kReplace, kLink, kCreate, kErase, kMakeDir, kRead };

// The exit status of a program whose power was cut (PowerCut with exitAtCut).
inline constexpr int kPowerCutExit = 86;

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
  // Runs during every file-system sync, as another process would act while
  // the sync takes its time (a late writer appending to a packet).
  void OnSync(std::function<void()> hook) { syncHook_ = std::move(hook); }
  int Count(FaultOp op) const;  // operations of this kind seen so far
  bool Fired() const { return fired_; }

  // A power cut at the n-th change (1-based, counted from now) of the files
  // under world, a host directory: a write, truncation, create, erase,
  // rename, link, new directory, attribute or time, file or file-system
  // sync. What was on disk then is in shadow, a copy of world the caller
  // made before (nothing of world is on disk but that copy); the test puts
  // it in place of world and runs again. Each entry of world is a file
  // system of its own (a file right in world belongs to world's own), so
  // no sync of one puts another on disk, and a rename or link between two
  // fails with kDosNotSameDevice. What reaches the disk:
  // - SyncFileSystems: everything on the file systems of its paths, names
  //   and contents (a copy of their trees replaces theirs in shadow);
  // - File::Sync: the file's content, where its name already is on disk
  //   (a name, new or changed, reaches it only with its file system).
  // At the cut the program exits at once (exitAtCut, kPowerCutExit) or
  // every further change fails (CutOff() tells). oneFileSystem: all of
  // world is one file system instead.
  void PowerCut(const std::string& world, const std::string& shadow, int n, bool exitAtCut,
                bool oneFileSystem = false);
  int PowerCutSteps() const { return steps_; }  // changes counted since PowerCut
  bool CutOff() const { return cut_; }

  // The calls it changes; every other call goes to the target unchanged.
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  int Erase(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int MakeDir(const std::string& path) override;
  int RemoveDir(const std::string& path) override;
  int SetAttr(const std::string& path, uint8_t attr) override;
  int SetFileTime(const std::string& path, uint32_t dosTime) override;
  int64_t DiskFree(const std::string& path) override;
  int SyncFileSystems(const std::vector<std::string>& paths) override;
  DateTime Now() override;
  uint64_t FreeMemory() override;

  // Used by the files it hands out.
  bool ShouldFail(FaultOp op);
  bool ChargeWrite(size_t n);  // false when the budget is exhausted
  // One change of the files: false once the power is cut (the change is
  // not made).
  bool Step();
  // File::Sync of the file opened as host path hostPath, inode ino.
  void FileSynced(const std::string& hostPath, uint64_t ino);

 private:
  std::map<FaultOp, int> count_, failAt_;
  int64_t budget_ = -1;
  int64_t diskFree_ = -2;
  bool fixedClock_ = false;
  DateTime clock_;
  bool fixedMemory_ = false;
  uint64_t memory_ = 0;
  bool fired_ = false;
  std::function<void()> syncHook_;

  // The power cut (see PowerCut).
  std::string WorldRel(const std::string& hostPath) const;  // "" outside world, "." for world
  // The file system of a path: "" for world's own files, an entry of world,
  // or "/" outside world. Renames and links never cross file systems.
  std::string FileSystemOf(const std::string& path);
  bool SameFileSystem(const std::string& a, const std::string& b);
  void Mirror(const std::string& fs);  // fs: an entry of world, or "" for world's own files
  void NoteShadowInodes(const std::string& rel);
  std::string world_, shadow_;
  int cutAt_ = 0, steps_ = 0;
  bool exitAtCut_ = false, cut_ = false, oneFileSystem_ = false;
  std::map<std::string, uint64_t> shadowInode_;  // the file each name on disk stands for
};

}  // namespace platform
