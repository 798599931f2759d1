// An Env that forwards every call to a target Env. Envs that change only a
// few calls (the fault-injecting Env, the console-capturing test Envs)
// derive from it and override just those, so the list of forwarded calls
// lives once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

// Passes calls through to a target Env, so that a derived class overrides just the calls it
// changes and reaches the real behaviour through target(). EraseFiles is the exception: it isn't
// overridden here, so Env's own loop runs and calls GetAttr and Erase on this object. A derived
// class that overrides Erase therefore sees each path of a batch, one after another, and the
// target's own EraseFiles isn't used. A call added to Env with a default body needs a forward here
// too if the target's version is to be reached.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  // For derived classes to make the real call; calling the same method on themselves would recurse
  // into their own override.
  Env* target() const { return target_; }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    return target_->Open(path, mode, out);
  }
  int Erase(const std::string& path) override { return target_->Erase(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return target_->Rename(from, to);
  }
  int Replace(const std::string& from, const std::string& to) override {
    return target_->Replace(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    return target_->Link(from, to);
  }
  int MakeDir(const std::string& path) override { return target_->MakeDir(path); }
  int RemoveDir(const std::string& path) override { return target_->RemoveDir(path); }
  int GetAttr(const std::string& path, uint8_t* attr) override {
    return target_->GetAttr(path, attr);
  }
  int SetAttr(const std::string& path, uint8_t attr) override {
    return target_->SetAttr(path, attr);
  }
  int GetFileTime(const std::string& path, uint32_t* dosTime) override {
    return target_->GetFileTime(path, dosTime);
  }
  int SetFileTime(const std::string& path, uint32_t dosTime) override {
    return target_->SetFileTime(path, dosTime);
  }
  int FindFiles(const std::string& mask, uint8_t attr, std::vector<FindEntry>* out) override {
    return target_->FindFiles(mask, attr, out);
  }
  int64_t DiskFree(const std::string& path) override { return target_->DiskFree(path); }
  std::string HostPath(const std::string& path) override { return target_->HostPath(path); }
  int SyncFileSystems(const std::vector<std::string>& paths) override {
    return target_->SyncFileSystems(paths);
  }
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                bool discardStdout) override {
    return target_->Run(program, args, discardStdout);
  }
  DateTime Now() override { return target_->Now(); }
  uint64_t FreeMemory() override { return target_->FreeMemory(); }
  std::string GetVar(const std::string& name) override { return target_->GetVar(name); }
  std::string CurrentDir() override { return target_->CurrentDir(); }
  int ChangeDir(const std::string& path) override { return target_->ChangeDir(path); }
  std::string ProgramDir() override { return target_->ProgramDir(); }
  void WriteStdout(const std::string& bytes) override { target_->WriteStdout(bytes); }
  bool StdoutIsTerminal() override { return target_->StdoutIsTerminal(); }
  void WriteStderr(const std::string& bytes) override { target_->WriteStderr(bytes); }
  // Env gives this a default of -1, so without the forward a wrapped Env would report no key and
  // the compiler wouldn't complain.
  int PollKey() override { return target_->PollKey(); }

 private:
  // Not owned: it must outlive the wrapper, and the destructor leaves it alone.
  Env* target_;
};

}  // namespace platform
