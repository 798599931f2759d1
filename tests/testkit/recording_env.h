// An Env that keeps a trace of what a program does to the files of one
// directory, so a test can tell in what order a file got its name and its
// bytes: "create NAME" for every open that may write, "write NAME",
// "sync NAME" and "close NAME" through that open (NAME the name it was
// opened under), "rename FROM TO", "replace FROM TO" and "link FROM TO".
// Repeated writes through one open are one entry. At every rename, replace
// or link the source's bytes on disk are kept.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/env_wrapper.h"
#include "tests/testkit/testkit.h"

namespace testkit {

class RecordingEnv : public platform::EnvWrapper {
 public:
  RecordingEnv(platform::Env* target, std::string dir) : EnvWrapper(target), dir_(std::move(dir)) {}

  int Open(const std::string& path, platform::OpenMode mode,
           std::unique_ptr<platform::File>* out) override {
    const int rc = EnvWrapper::Open(path, mode, out);
    if (rc != platform::kDosOk || !Watched(path) || mode == platform::OpenMode::kRead ||
        mode == platform::OpenMode::kReadPlain)
      return rc;
    Add("create " + Leaf(path));
    *out = std::make_unique<File>(std::move(*out), this, Leaf(path));
    return rc;
  }
  int Rename(const std::string& from, const std::string& to) override {
    Moved("rename", from, to);
    return EnvWrapper::Rename(from, to);
  }
  int Replace(const std::string& from, const std::string& to) override {
    Moved("replace", from, to);
    return EnvWrapper::Replace(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    Moved("link", from, to);
    return EnvWrapper::Link(from, to);
  }

  std::vector<std::string> trace;
  std::vector<std::string> bytesMoved;  // the source's bytes at each move

 private:
  class File : public platform::File {
   public:
    File(std::unique_ptr<platform::File> f, RecordingEnv* env, std::string name)
        : f_(std::move(f)), env_(env), name_(std::move(name)) {}
    int Read(void* buf, size_t n, size_t* got) override { return f_->Read(buf, n, got); }
    int Write(const void* buf, size_t n) override {
      env_->Add("write " + name_);
      return f_->Write(buf, n);
    }
    int Seek(int64_t pos) override { return f_->Seek(pos); }
    int64_t Tell() override { return f_->Tell(); }
    int64_t Size() override { return f_->Size(); }
    int Truncate() override { return f_->Truncate(); }
    int Sync() override {
      env_->Add("sync " + name_);
      return f_->Sync();
    }
    int Lock() override { return f_->Lock(); }
    int LockWait() override { return f_->LockWait(); }
    int Close() override {
      if (!closed_) env_->Add("close " + name_);
      closed_ = true;
      return f_->Close();
    }

   private:
    std::unique_ptr<platform::File> f_;
    RecordingEnv* env_;
    std::string name_;
    bool closed_ = false;
  };

  static std::string Leaf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }
  bool Watched(const std::string& path) const { return path.rfind(dir_, 0) == 0; }
  void Add(const std::string& entry) {
    if (trace.empty() || trace.back() != entry || entry.rfind("write ", 0) != 0)
      trace.push_back(entry);
  }
  void Moved(const char* what, const std::string& from, const std::string& to) {
    if (!Watched(from) && !Watched(to)) return;
    Add(std::string(what) + " " + Leaf(from) + " " + Leaf(to));
    bytesMoved.push_back(Exists(HostPath(from)) ? ReadFile(HostPath(from)) : "");
  }

  std::string dir_;
};

}  // namespace testkit
