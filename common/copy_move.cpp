#include "common/copy_move.h"

#include <memory>
#include <vector>

#include "common/strings.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/replace_file.h"

namespace {

using platform::Env;
using platform::File;
using platform::OpenMode;

constexpr size_t kCopyBufSize = 16384;

// Copies all bytes of in to out; false on any read or write error.
bool CopyContent(File* in, File* out) {
  std::vector<char> buf(kCopyBufSize);
  for (;;) {
    size_t got = 0;
    if (in->Read(buf.data(), buf.size(), &got) != platform::kDosOk) return false;
    if (got == 0) return true;
    if (out->Write(buf.data(), got) != platform::kDosOk) return false;
  }
}

// The copy: into a temporary file in the destination's directory, synced
// and checked, then put in place (over an old destination only when
// replace is set). Nothing is left behind when it fails.
bool CopyInto(const std::string& source, const std::string& destination, bool replace) {
  Env* env = platform::GetEnv();
  uint8_t attr = 0;
  uint32_t time = 0;
  if (env->GetAttr(source, &attr) != platform::kDosOk) return false;
  if (env->GetFileTime(source, &time) != platform::kDosOk) return false;

  uint8_t destAttr = 0;
  if (env->GetAttr(destination, &destAttr) == platform::kDosOk) {
    // An existing read-only or non-file destination is never replaced.
    if (!replace || (destAttr & (platform::kAttrReadOnly | platform::kAttrDirectory))) return false;
  }

  std::unique_ptr<File> in;
  if (env->Open(source, OpenMode::kRead, &in) != platform::kDosOk) return false;
  platform::TWriteBeside how;
  how.name = [&destination](int i) { return destination + platform::Format(".~%02x", {i}); };
  how.tries = 256;
  how.takenOnDenied = true;
  how.replace = replace;
  how.write = [&in](File& out) {
    return CopyContent(in.get(), &out) && out.Size() == in->Size() ? platform::kDosOk
                                                                   : platform::kDosWriteFault;
  };
  how.beforePlace = [&](const std::string& temp) {
    env->SetFileTime(temp, time);
    env->SetAttr(temp, attr);
  };
  how.writableBeforeErase = true;
  const bool ok = platform::WriteBeside(destination, how) == platform::kDosOk;
  in->Close();
  return ok;
}

}  // namespace

bool CopyFileKeepTime(const std::string& source, const std::string& destination) {
  return CopyInto(source, destination, true);
}

bool CopyFileNoReplace(const std::string& source, const std::string& destination) {
  return CopyInto(source, destination, false);
}

bool CopyMoveFile(const std::string& source, const std::string& destination, bool move) {
  if (!platform::FileExists(source)) return false;
  // A file onto itself: there is nothing to do, and a copy would destroy it.
  if (platform::SamePath(source, destination)) return true;
  if (!move) return CopyFileKeepTime(source, destination);

  Env* env = platform::GetEnv();
  int err = env->Rename(source, destination);
  if (err == platform::kDosOk) return true;
  if (err != platform::kDosNotSameDevice) return false;
  // Another file system: copy, check, and only then erase the source.
  if (!CopyInto(source, destination, false)) return false;
  uint8_t attr = 0;
  if (env->GetAttr(source, &attr) == platform::kDosOk && (attr & platform::kAttrReadOnly))
    env->SetAttr(source, attr & ~platform::kAttrReadOnly);
  return env->Erase(source) == platform::kDosOk;
}
