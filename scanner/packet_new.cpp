#include "scanner/packet_new.h"

#include "base/base_lock.h"
#include "common/copy_move.h"
#include "common/strings.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "scanner/packet_records.h"

TNewPacket::~TNewPacket() { Discard(); }

bool TNewPacket::Create(const std::string& dir, uint32_t& counter, size_t bufSize) {
  // A few tries: another process may take a free name between the test and
  // the exclusive create.
  const int rc = platform::CreateFreshName(
      [&dir, &counter](int) { return NextRepackName(dir, counter); }, 8,
      [&](const std::string& name) {
        auto stream =
            std::make_unique<platform::BufStream>(name, platform::OpenMode::kCreateNew, bufSize);
        if (!stream->Ok())
          return stream->ErrorInfo() ? stream->ErrorInfo() : platform::kDosGeneralFailure;
        stream_ = std::move(stream);
        return static_cast<int>(platform::kDosOk);
      },
      &name_);
  if (rc != platform::kDosOk) return false;
  // Held for its life: a run beside this one removes only what nobody holds.
  stream_->Lock();
  return true;
}

bool TNewPacket::Finish() {
  if (!stream_) return false;
  WritePktEnd(*stream_);
  stream_->Flush();
  bool ok = stream_->Ok();
  ok = stream_->Sync() && ok;
  ok = stream_->Close() && ok;
  return ok;
}

bool TNewPacket::AppendMessages(const std::string& bytes) {
  if (name_.empty()) return false;
  platform::BufStream out(name_, platform::OpenMode::kReadWrite, 4096);
  const int64_t size = out.GetSize();
  if (!out.Ok() || size < 2) return false;
  out.Seek(size - 2);  // over the closing word
  out.Write(bytes.data(), bytes.size());
  WritePktEnd(out);
  bool ok = out.Sync();
  return out.Close() && ok;
}

void TNewPacket::Discard() {
  if (stream_) {
    stream_->Close();
    stream_.reset();
  }
  if (!name_.empty()) {
    platform::GetEnv()->Erase(name_);
    name_.clear();
  }
}

TNewPacket::Outcome TNewPacket::ReplaceOriginal(const std::string& packetName, bool backup) {
  platform::Env* env = platform::GetEnv();
  std::string backupName;
  if (backup) {
    backupName = NextBackupName(packetName);
    if (backupName.empty()) {
      Discard();
      return Outcome::kNoBackupName;
    }
    // A second name for the same bytes; where links can't be made, a copy
    // that is checked before anything else happens.
    if (env->Link(packetName, backupName) != 0 && !CopyFileKeepTime(packetName, backupName)) {
      Discard();
      return Outcome::kFailed;
    }
  }
  if (platform::PlaceFinished(name_, packetName, true) != platform::kDosOk) {
    if (!backupName.empty()) env->Erase(backupName);
    Discard();
    return Outcome::kFailed;
  }
  stream_.reset();
  name_.clear();  // committed: it is the packet now
  return Outcome::kReplaced;
}

void RemoveStalePacketTemps(const std::string& dir) {
  RemoveStaleTemporaries(EnsureBackslash(dir), "PK??????.TMP", [](const std::string& head) {
    // The header's packet type word (2) sits at offset 18.
    if (head.empty()) return true;  // killed before its buffer was written
    return head.size() >= 20 && head[18] == 2 && head[19] == 0;
  });
}
