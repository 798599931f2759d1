#include "base/section_temp.h"

#include <string_view>
#include <vector>

#include "base/base_lock.h"
#include "base/index_record.h"
#include "common/version.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/replace_file.h"

namespace {

// Stale temporaries of an interrupted run only cost a name each.
constexpr int kMaxTempNames = 0x1000;
// Where the next search for a free name starts: the names before it were
// taken by this run a moment ago, most of them still are.
int NextTempName = 0;

}  // namespace

TSectionTemp::TSectionTemp(const std::string& dir, size_t bufSize, const char* namePattern) {
  error_ = platform::stInitError;
  int at = 0;
  const int rc = platform::CreateFreshName(
      [&](int tried) {
        at = (NextTempName + tried) % kMaxTempNames;
        return dir + platform::Format(namePattern, {at});
      },
      kMaxTempNames,
      [&](const std::string& path) {
        auto s = std::make_unique<TTextStream>(path, platform::OpenMode::kCreateNew, bufSize);
        if (!s->Ok()) {
          error_ = s->Status();
          return s->ErrorInfo() ? s->ErrorInfo() : platform::kDosGeneralFailure;
        }
        stream_ = std::move(s);
        return static_cast<int>(platform::kDosOk);
      },
      &path_);
  if (rc != platform::kDosOk) {
    if (rc == platform::kDosFileExists) error_ = platform::stInitError;
    return;
  }
  // Held for its life: the next run removes only what nobody holds.
  stream_->Lock();
  NextTempName = (at + 1) % kMaxTempNames;
  error_ = 0;
}

TSectionTemp::TSectionTemp(const std::string& target, size_t bufSize, InPlace) : inPlace_(true) {
  auto s = std::make_unique<TTextStream>(target, platform::OpenMode::kCreateNew, bufSize);
  if (!s->Ok()) {
    error_ = s->Status() ? s->Status() : platform::stInitError;
    return;
  }
  path_ = target;
  stream_ = std::move(s);
}

TSectionTemp::~TSectionTemp() {
  if (committed_ || path_.empty()) return;
  if (stream_) stream_->Close();
  platform::GetEnv()->Erase(path_);
}

bool TSectionTemp::CopyFrom(const std::string& path, size_t bufSize) {
  platform::BufStream in(path, platform::OpenMode::kRead, bufSize);
  if (!in.Ok()) {
    error_ = in.Status();
    return false;
  }
  int64_t left = in.GetSize();
  std::vector<char> buf(bufSize ? bufSize : 4096);
  while (left > 0 && in.Ok() && stream_->Ok()) {
    size_t n = left < static_cast<int64_t>(buf.size()) ? static_cast<size_t>(left) : buf.size();
    in.Read(buf.data(), n);
    stream_->Write(buf.data(), n);
    left -= static_cast<int64_t>(n);
  }
  if (!in.Ok()) error_ = in.Status();
  if (!stream_->Ok()) error_ = stream_->Status();
  return error_ == 0;
}

bool TSectionTemp::Finish() {
  if (!stream_) return false;
  stream_->Flush();
  bool ok = stream_->Ok();
  ok = stream_->Close() && ok;
  if (!ok) error_ = stream_->Status() ? stream_->Status() : platform::stWriteError;
  return ok;
}

bool TSectionTemp::Commit(const std::string& target, bool replace) {
  if (inPlace_) {
    committed_ = !path_.empty() && target == path_;
    return committed_;
  }
  const int rc = platform::PlaceFinished(path_, target, replace);
  if (rc != platform::kDosOk) {
    error_ = rc;
    return false;
  }
  committed_ = true;
  return true;
}

bool TSectionTemp::Publish(const std::function<std::string()>& nextName, int tries,
                           std::string* placed) {
  if (inPlace_ || !stream_ || committed_) return false;
  // Still open, so still held: a sweep running beside us never takes the
  // finished file for a killed run's before it has its name.
  if (!stream_->Sync()) {
    error_ = stream_->Status() ? stream_->Status() : platform::stWriteError;
    return false;
  }
  const int rc = platform::PublishUnderFreeName(path_, nextName, tries, placed);
  if (rc != platform::kDosOk) {
    error_ = rc;
    return false;
  }
  committed_ = true;
  stream_->Close();  // on disk already: a failing close loses nothing
  return true;
}

bool BeginsAsSectionFile(std::string_view head) {
  const std::string_view line = kGeneratedByLine;
  return line.substr(0, head.size()) == head.substr(0, line.size());
}

bool BeginsAsIndexFile(std::string_view head) {
  static const char kMark[4] = {0, 0, 0, 0x14};  // kIndexMark as stored
  const std::string_view mark(kMark, sizeof kMark);
  return mark.substr(0, head.size()) == head.substr(0, mark.size());
}

void RemoveStaleSectionTemps(const std::string& dir, std::vector<platform::DirName>* listing) {
  RemoveStaleTemporaries(dir, "VLDW???.$$$", [](const std::string& head) {
    return BeginsAsSectionFile(head) || BeginsAsIndexFile(head);
  }, listing);
}
