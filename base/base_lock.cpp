#include "base/base_lock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/strings.h"
#include "base/index_record.h"
#include "base/section_names.h"
#include "platform/cp866.h"
#include "platform/env.h"

namespace {

// The longest journal line: two file names and a space.
constexpr size_t kMaxJournalLine = 512;
// Between two tries at a lock another run holds.
constexpr int kLockPollMs = 50;

// A new index's line names its group so: four hexadecimal digits and "_*".
bool IsGroupMask(const std::string& word) {
  return word.size() == 6 && word.compare(4, 2, "_*") == 0 &&
         std::all_of(word.begin(), word.begin() + 4, IsHexDigit);
}

// One whole line of scan's journal: "<section file or group mask> <index>".
bool IsJournalLine(const std::string& line) {
  const size_t space = line.find(' ');
  if (space == std::string::npos || line.find(' ', space + 1) != std::string::npos) return false;
  const std::string what = line.substr(0, space);
  return (IsGroupMask(what) || SectionFileGroup(what) >= 0) && IsIndexFileName(line.substr(space + 1));
}

// The start of one, as a kill may leave the last line: a beginning of a
// section file's name or group mask ("GGGG_N.EXT", "GGGG_*"), then perhaps
// a space and the start of an index name (any byte above blank but a
// second space: posted names carry "!", "$", "-", "@" and the like).
bool IsJournalLineStart(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t space = line.find(' ');
  const std::string what = line.substr(0, space);
  size_t i = 0;
  while (i < what.size() && i < 4 && IsHexDigit(what[i])) ++i;
  if (i < what.size()) {
    if (i != 4 || what[i] != '_') return false;
    ++i;
    if (i < what.size() && what[i] == '*') {
      ++i;
    } else {
      while (i < what.size() && what[i] >= '0' && what[i] <= '9') ++i;
      if (i < what.size() && what[i] == '.') {
        ++i;
        for (int n = 0; i < what.size() && n < 3 && std::isalnum(static_cast<unsigned char>(what[i])); ++n)
          ++i;
      }
    }
    if (i != what.size()) return false;
  }
  if (space == std::string::npos) return true;
  return std::all_of(line.begin() + space + 1, line.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// The content of a lock file, fed in pieces: a journal may be long, another
// program's file longer, and the first bad line settles it.
class LockContentCheck {
 public:
  bool Feed(const char* bytes, size_t n) {
    for (size_t i = 0; i < n && ok_; ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '\n') {
        ok_ = !line_.empty() && line_.back() == '\r';
        if (ok_) line_.pop_back();
        ok_ = ok_ && IsJournalLine(line_);
        line_.clear();
      } else if (line_.size() >= kMaxJournalLine) {
        ok_ = false;
      } else {
        line_ += static_cast<char>(c);
      }
    }
    return ok_;
  }
  bool Ours() const { return ok_ && IsJournalLineStart(line_); }

 private:
  std::string line_;
  bool ok_ = true;
};

bool ReadsAsOurs(platform::File& file) {
  LockContentCheck check;
  char buf[4096];
  for (;;) {
    size_t got = 0;
    if (file.Read(buf, sizeof buf, &got) != platform::kDosOk) return false;
    if (got == 0) return check.Ours();
    if (!check.Feed(buf, got)) return false;
  }
}

// Opens the lock file for the journal, making it when missing; a name that
// holds anything but a regular file of ours is never followed, written or
// removed.
BaseLockState OpenLockFile(const std::string& path, std::unique_ptr<platform::File>* out) {
  platform::Env* env = platform::GetEnv();
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<platform::File> probe;
    int rc = env->Open(path, platform::OpenMode::kReadPlain, &probe);
    if (rc == platform::kDosOk) {
      if (!ReadsAsOurs(*probe)) return BaseLockState::kForeign;
      probe.reset();
      // Appended to by scan's journal.
      if (env->Open(path, platform::OpenMode::kAppend, out) != platform::kDosOk)
        return BaseLockState::kNoFile;
      return BaseLockState::kLocked;
    }
    if (rc == platform::kDosPathNotFound) return BaseLockState::kNoFile;
    if (rc != platform::kDosFileNotFound) return BaseLockState::kForeign;  // a directory, a link
    rc = env->Open(path, platform::OpenMode::kCreateNew, &probe);
    if (rc == platform::kDosOk) {
      probe.reset();
      if (env->Open(path, platform::OpenMode::kAppend, out) != platform::kDosOk)
        return BaseLockState::kNoFile;
      return BaseLockState::kLocked;
    }
    // Another run made it first, or a dangling link holds the name: look again.
    if (rc != platform::kDosFileExists) return BaseLockState::kNoFile;
  }
  return BaseLockState::kForeign;
}

}  // namespace

bool IsOurLockContent(const std::string& content) {
  LockContentCheck check;
  return check.Feed(content.data(), content.size()) && check.Ours();
}

std::string ForeignLockText(const std::string& uuePath) {
  return "Base lock " + uuePath + kBaseLockName + " is not a lock file of ours!";
}

std::unique_ptr<platform::File> LockBase(const std::string& uuePath) {
  std::unique_ptr<platform::File> file;
  const BaseLockState state = OpenLockFile(uuePath + kBaseLockName, &file);
  if (state == BaseLockState::kForeign) Fatal(ForeignLockText(uuePath));
  if (state != BaseLockState::kLocked) return nullptr;
  if (file->Lock() == platform::kDosOk) return file;
  WriteColored("Waiting for another run on this base...\r\n", kColorNotice);
  if (file->LockWait() != platform::kDosOk) return nullptr;
  return file;
}

BaseLockState LockBasePolling(const std::string& uuePath, const std::function<bool()>& keepWaiting,
                              std::unique_ptr<platform::File>* out) {
  out->reset();
  std::unique_ptr<platform::File> file;
  const BaseLockState state = OpenLockFile(uuePath + kBaseLockName, &file);
  if (state != BaseLockState::kLocked) return state;
  for (bool first = true;; first = false) {
    const int rc = file->Lock();
    if (rc == platform::kDosOk) break;
    if (rc != platform::kDosAccessDenied) return BaseLockState::kNoFile;
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    if (!keepWaiting()) return BaseLockState::kCancelled;
  }
  *out = std::move(file);
  return BaseLockState::kLocked;
}

bool TemporaryHeld(const std::string& path) {
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file) != platform::kDosOk)
    return false;
  return file->Lock() != platform::kDosOk;
}

namespace {

// The name has the mask's exact shape, each "?" a hexadecimal digit.
bool FitsHexMask(const std::string& name, const std::string& mask) {
  if (name.size() != mask.size()) return false;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '?' ? !IsHexDigit(name[i]) : name[i] != mask[i]) return false;
  }
  return true;
}

std::string HeadOf(platform::File& file) {
  std::string head(64, '\0');
  size_t got = 0;
  if (file.Read(head.data(), head.size(), &got) != platform::kDosOk) got = 0;
  head.resize(got);
  return head;
}

}  // namespace

bool RemoveStaleFile(const std::string& path) {
  if (platform::GetEnv()->Erase(path) != platform::kDosOk) return false;
  if (IsLogFull()) LogLine("Stale temporary removed: " + path, kLogPlus);
  return true;
}

void RemoveStaleTemporaries(const std::string& dir, const std::string& mask,
                            const std::function<bool(const std::string& head)>& ours,
                            std::vector<platform::DirName>* listing) {
  platform::Env* env = platform::GetEnv();
  std::vector<platform::FindEntry> entries;
  if (!listing) {
    if (env->FindFiles(dir + mask, platform::kAttrArchive, &entries) != platform::kDosOk) return;
  } else {
    // The names of the mask's shape, each found as the search would list it
    // (regular files only), in the search's order.
    std::vector<platform::FindEntry> one;
    for (const platform::DirName& e : *listing) {
      if (e.name.size() != mask.size() || !FitsHexMask(platform::Cp866UpperString(e.name), mask))
        continue;
      if (env->FindFiles(dir + e.name, platform::kAttrArchive, &one) == platform::kDosOk)
        entries.insert(entries.end(), one.begin(), one.end());
    }
    std::sort(entries.begin(), entries.end(), [](const platform::FindEntry& a, const platform::FindEntry& b) {
      return a.name != b.name ? a.name < b.name : a.realName < b.realName;
    });
  }
  for (const platform::FindEntry& e : entries) {
    if (!FitsHexMask(e.name, mask)) continue;
    const std::string path = dir + e.realName;
    std::unique_ptr<platform::File> file;
    if (env->Open(path, platform::OpenMode::kReadPlain, &file) != platform::kDosOk) continue;
    // Held: a running program is writing it.
    if (file->Lock() != platform::kDosOk || !ours(HeadOf(*file))) continue;
    if (!RemoveStaleFile(path)) continue;
    if (listing)
      listing->erase(std::remove_if(listing->begin(), listing->end(),
                                    [&](const platform::DirName& d) { return d.name == e.realName; }),
                     listing->end());
  }
}
