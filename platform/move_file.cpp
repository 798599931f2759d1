#include <unistd.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/path.h"

namespace platform {

namespace {

// Copies from into a new file at temp; the copy is synced and its size checked.
int CopyInto(Env* env, const std::string& from, const std::string& temp) {
  std::unique_ptr<File> in, out;
  int rc = env->Open(from, OpenMode::kRead, &in);
  if (rc != kDosOk) return rc;
  rc = env->Open(temp, OpenMode::kCreateNew, &out);
  if (rc != kDosOk) return rc;
  std::string buf(65536, '\0');
  int64_t copied = 0;
  for (;;) {
    size_t got = 0;
    rc = in->Read(buf.data(), buf.size(), &got);
    if (rc != kDosOk || got == 0) break;
    rc = out->Write(buf.data(), got);
    if (rc != kDosOk) break;
    copied += static_cast<int64_t>(got);
  }
  if (rc == kDosOk) rc = out->Sync();
  if (rc == kDosOk && (out->Size() != copied || in->Size() != copied)) rc = kDosWriteFault;
  int closeRc = out->Close();
  return rc != kDosOk ? rc : closeRc;
}

}  // namespace

int MoveFile(const std::string& from, const std::string& to) {
  Env* env = GetEnv();
  int rc = env->Rename(from, to);
  if (rc != kDosNotSameDevice) return rc;
  if (FileExists(to) || DirectoryExists(to)) return kDosAccessDenied;
  size_t cut = to.find_last_of("\\/");
  std::string dir = cut == std::string::npos ? "" : to.substr(0, cut + 1);
  std::string temp = dir + ".~vd" + std::to_string(getpid()) + "-move.tmp";
  rc = CopyInto(env, from, temp);
  if (rc == kDosOk) {
    uint32_t time = 0;
    if (env->GetFileTime(from, &time) == kDosOk) env->SetFileTime(temp, time);
    rc = env->Rename(temp, to);
  }
  if (rc != kDosOk) {
    if (rc != kDosFileExists) env->Erase(temp);
    return rc;
  }
  return env->Erase(from);
}

}  // namespace platform
