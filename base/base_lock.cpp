#include "base/base_lock.h"

#include <algorithm>
#include <vector>

#include "common/console.h"
#include "common/log.h"
#include "platform/cp866.h"
#include "platform/env.h"

std::unique_ptr<platform::File> LockBase(const std::string& uuePath) {
  platform::Env* env = platform::GetEnv();
  std::unique_ptr<platform::File> file;
  if (env->Open(uuePath + kBaseLockName, platform::OpenMode::kAppend, &file) != platform::kDosOk)
    return nullptr;
  if (file->Lock() == platform::kDosOk) return file;
  WriteColored("Waiting for another run on this base...\r\n", kColorNotice);
  if (file->LockWait() != platform::kDosOk) return nullptr;
  return file;
}

bool TemporaryHeld(const std::string& path) {
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file) != platform::kDosOk)
    return false;
  return file->Lock() != platform::kDosOk;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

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
