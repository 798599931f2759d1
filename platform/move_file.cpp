/*
 * Moves a file by rename and, when that fails because the names lie on different file systems, by
 * a copy followed by an erase. The source goes last, only after the copy was reported as placed.
 */
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/replace_file.h"

namespace platform {

namespace {

// Copies in into out; the copy's size is checked against both.
int CopyContent(File& in, File& out) {
  std::string buf(65536, '\0');
  int64_t copied = 0;
  int rc = kDosOk;
  for (;;) {
    size_t got = 0;
    rc = in.Read(buf.data(), buf.size(), &got);
    if (rc != kDosOk || got == 0) break;
    rc = out.Write(buf.data(), got);
    if (rc != kDosOk) break;
    copied += static_cast<int64_t>(got);
  }
  // Asking the source's size again catches a file that grew or shrank while it was copied.
  if (rc == kDosOk && (out.Size() != copied || in.Size() != copied)) rc = kDosWriteFault;
  return rc;
}

}  // namespace

int MoveFile(const std::string& from, const std::string& to) {
  Env* env = GetEnv();
  int rc = env->Rename(from, to);
  if (rc != kDosNotSameDevice) return rc;
  if (FileExists(to) || DirectoryExists(to)) return kDosAccessDenied;
  std::unique_ptr<File> in;
  rc = env->Open(from, OpenMode::kRead, &in);
  if (rc != kDosOk) return rc;
  size_t cut = to.find_last_of("\\/");
  // Keeps the last separator, so the temporary name can be appended directly: "out/a.pkt" gives
  // "out/".
  const std::string dir = cut == std::string::npos ? "" : to.substr(0, cut + 1);
  TWriteBeside how;
  how.name = [&dir](int) { return dir + ".~vd" + std::to_string(getpid()) + "-move.tmp"; };
  how.replace = false;
  how.write = [&in](File& out) { return CopyContent(*in, out); };
  how.beforePlace = [&](const std::string& temp) {
    uint32_t time = 0;
    // Failing to carry over the time doesn't fail the move.
    if (env->GetFileTime(from, &time) == kDosOk) env->SetFileTime(temp, time);
  };
  rc = WriteBeside(to, how);
  if (rc != kDosOk) return rc;
  return env->Erase(from);
}

}  // namespace platform
