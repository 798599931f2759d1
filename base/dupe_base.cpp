#include "base/dupe_base.h"

#include <chrono>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/crc32.h"
#include "common/program.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

// Large reads: a search reads the whole base, a file CRC the whole file.
constexpr size_t kBlockSize = 256 << 10;
const char kBaseName[] = "veldrim.dup";
const char kBackupName[] = "veldrim.dbk";
const char kTempName[] = "$tmp$.dup";
const char kDupeBaseError[] = "Can't work with dupebase!";

platform::Env* Env() { return platform::GetEnv(); }

// The size the directory shows for path, -1 when it isn't there.
int64_t ListedSize(const std::string& path) {
  std::vector<platform::FindEntry> found;
  if (Env()->FindFiles(path, platform::kAttrAnyFile & ~platform::kAttrDirectory, &found) !=
          platform::kDosOk ||
      found.empty())
    return -1;
  return static_cast<int64_t>(found.front().size);
}

void PutLong(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLong(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly n bytes at the file's position; false on error or short read.
bool ReadFully(platform::File& file, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    size_t got = 0;
    if (file.Read(p, n, &got) != platform::kDosOk || got == 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

}  // namespace

TDupeBase::~TDupeBase() { Close(); }

void TDupeBase::Close() {
  if (!file_) return;
  file_->Sync();
  file_->Close();
  file_.reset();
}

// Opens path and takes its lock, waiting a while for another program to let
// go of it. The lock is taken anew on every try, so a base that was replaced
// meanwhile is never held by a stale handle.
void TDupeBase::OpenLocked(const std::string& path, platform::OpenMode mode) {
  for (int attempt = 0; attempt < lockTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(lockPauseMs));
    std::unique_ptr<platform::File> file;
    if (Env()->Open(path, mode, &file) != platform::kDosOk) Fatal(kDupeBaseError);
    int rc = file->Lock();
    if (rc == platform::kDosAccessDenied) continue;  // another program has it
    if (rc != platform::kDosOk) Fatal(kDupeBaseError);
    if (ListedSize(path) != file->Size()) continue;  // replaced under our feet
    file_ = std::move(file);
    path_ = path;
    return;
  }
  Fatal(kDupeBaseError);
}

void TDupeBase::Init() {
  Close();
  const std::string dir = Env()->ProgramDir();
  const std::string base = dir + kBaseName;
  const std::string backup = dir + kBackupName;

  // Each round either settles on a healthy (or emptied) base or changes the
  // files so that the next round can; a few rounds always suffice. A base
  // just made from the backup is taken as it is, even with a torn tail:
  // emptying it would throw away the whole records it holds.
  bool restored = false;
  for (int round = 0; round < 4 && !file_; ++round) {
    if (!platform::FileExists(base)) {
      if (platform::FileExists(backup)) {
        // Losing a race here only means the base is there.
        restored = Env()->Rename(backup, base) == platform::kDosOk;
      } else {
        std::unique_ptr<platform::File> created;
        int rc = Env()->Open(base, platform::OpenMode::kCreateNew, &created);
        if (rc != platform::kDosOk && rc != platform::kDosFileExists) Fatal(kDupeBaseError);
        if (created) created->Close();
      }
    }
    OpenLocked(base, platform::OpenMode::kReadWrite);
    int64_t size = file_->Size();
    if (restored || (size > 0 && size % kDupeRecordSize == 0)) break;
    if (platform::FileExists(backup)) {
      // Damaged: the backup takes its place atomically, and the next round
      // opens it.
      int rc = Env()->Replace(backup, base);
      Close();
      if (rc != platform::kDosOk) Fatal(kDupeBaseError);
      restored = true;
      continue;
    }
    // Damaged and nothing to restore from: start empty.
    if (file_->Seek(0) != platform::kDosOk || file_->Truncate() != platform::kDosOk)
      Fatal(kDupeBaseError);
  }
  if (!file_) Fatal(kDupeBaseError);

  // The backup is a copy of the base as it now stands, written whole to a
  // temporary name and then put in place.
  int64_t size = file_->Size();
  std::string copy(static_cast<size_t>(size < 0 ? 0 : size), '\0');
  if (size < 0 || file_->Seek(0) != platform::kDosOk || !ReadFully(*file_, copy.data(), copy.size()) ||
      platform::WriteFileAtomic(backup, copy) != platform::kDosOk)
    Fatal(kDupeBaseError);
}

void TDupeBase::InitTemp() {
  Close();
  const std::string temp = Env()->ProgramDir() + kTempName;
  std::unique_ptr<platform::File> created;
  int rc = Env()->Open(temp, platform::OpenMode::kCreateNew, &created);
  if (rc != platform::kDosOk && rc != platform::kDosFileExists) Fatal(kDupeBaseError);
  if (created) created->Close();
  // A leftover of an interrupted run is emptied once it is ours.
  OpenLocked(temp, platform::OpenMode::kReadWrite);
  if (file_->Seek(0) != platform::kDosOk || file_->Truncate() != platform::kDosOk)
    Fatal(kDupeBaseError);
}

void TDupeBase::Done() { Close(); }

void TDupeBase::DoneTemp() {
  std::string path = path_;
  Close();
  if (!path.empty() && platform::FileExists(path)) Env()->Erase(path);
  path_.clear();
}

bool TDupeBase::Search(uint32_t /*nameCrc*/, int32_t size, uint32_t dataCrc) {
  if (!file_) return false;
  int64_t records = file_->Size() / kDupeRecordSize;
  if (file_->Seek(0) != platform::kDosOk) return false;
  constexpr size_t kRecordsPerRead = kBlockSize / kDupeRecordSize;
  std::vector<uint8_t> buf(kRecordsPerRead * kDupeRecordSize);
  while (records > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(records, kRecordsPerRead));
    if (!ReadFully(*file_, buf.data(), n * kDupeRecordSize)) return false;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* r = buf.data() + i * kDupeRecordSize;
      if (static_cast<int32_t>(GetLong(r)) == size && GetLong(r + 8) == dataCrc) return true;
    }
    records -= static_cast<int64_t>(n);
  }
  return false;
}

void TDupeBase::Add(uint32_t nameCrc, int32_t size, uint32_t dataCrc) {
  if (!file_) return;
  // Behind the last whole record, so a torn record is overwritten rather
  // than shifting every later one; written through at once.
  int64_t end = file_->Size();
  if (end < 0) return;
  uint8_t rec[kDupeRecordSize];
  PutLong(rec, static_cast<uint32_t>(size));
  PutLong(rec + 4, nameCrc);
  PutLong(rec + 8, dataCrc);
  if (file_->Seek(end - end % kDupeRecordSize) != platform::kDosOk) return;
  file_->Write(rec, sizeof rec);
}

void TDupeBase::FileCrc(const std::string& fileName, int32_t& size, uint32_t& dataCrc) {
  size = -1;
  dataCrc = 0;
  std::unique_ptr<platform::File> file;
  if (Env()->Open(fileName, platform::OpenMode::kRead, &file) != platform::kDosOk) return;
  int64_t total = file->Size();
  if (total < 0) return;
  std::vector<uint8_t> buf(kBlockSize);
  uint32_t crc = 0xFFFFFFFFu;
  for (int64_t left = total; left > 0;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, kBlockSize));
    if (!ReadFully(*file, buf.data(), n)) return;
    crc = UpdateCrc32(buf.data(), n, crc);
    left -= static_cast<int64_t>(n);
  }
  file->Close();
  size = static_cast<int32_t>(static_cast<uint32_t>(total));
  dataCrc = ~crc;
}

uint32_t TDupeBase::NameCrc(const std::string& name) {
  return UpdateCrc32(name.data(), name.size(), 0xFFFFFFFFu);
}

bool TDupeBase::IsDupe(const std::string& fileName, const std::string& name) {
  int32_t size = 0;
  uint32_t dataCrc = 0;
  FileCrc(fileName, size, dataCrc);
  uint32_t nameCrc = NameCrc(name);
  if (size < 0) return false;  // unreadable: never judged, never recorded
  if (size == 0) return true;
  if (Search(nameCrc, size, dataCrc)) return true;
  Add(nameCrc, size, dataCrc);
  return false;
}
