/*
 * Writes an index record through a section temp and commits it to its path only after the write,
 * the optional sync and the optional time stamp have succeeded, so a failure on the way skips the
 * commit.
 */
#include "base/index_file.h"

#include <memory>

#include "base/section_temp.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"

bool StoreIndexFile(const TIndexRecord& index, const std::string& path, const TStoreIndex& how,
                    int* error) {
  std::unique_ptr<TSectionTemp> file;
  if (how.inPlaceWhenNew && !platform::NameTaken(path)) {
    file = std::make_unique<TSectionTemp>(path, how.bufSize, TSectionTemp::InPlace{});
  } else {
    const std::string dir = DirPart(path);
    file = std::make_unique<TSectionTemp>(dir.empty() ? dir : EnsureBackslash(dir), how.bufSize);
  }
  bool ok = file->Ok();
  int rc = file->ErrorCode();
  if (ok) {
    index.Store(file->Stream());
    platform::BufStream& s = file->Stream();
    if (how.sync && !s.Sync()) {
      ok = false;
      // A failed sync may leave the status at 0; the fallback keeps the caller from getting false
      // together with error 0.
      rc = s.Status() ? s.Status() : platform::stWriteError;
    } else if (!file->Finish()) {
      ok = false;
      rc = file->ErrorCode();
    } else if (how.fileTime) {
      rc = platform::GetEnv()->SetFileTime(file->Path(), *how.fileTime);
      ok = rc == platform::kDosOk;
    }
    if (ok && !file->Commit(path)) {
      ok = false;
      rc = file->ErrorCode();
    }
  }
  if (error) *error = ok ? 0 : rc;
  return ok;
}
