/*
 * Creates, places and clears files through the current Env, reporting DOS error codes. WriteBeside
 * strings the steps together: CreateFreshName makes the temporary, the caller's function fills it,
 * and after sync and close PlaceFinished moves it over the target. PublishUnderFreeName starts
 * from a file already finished and searches for a free final name instead.
 */
#include "platform/replace_file.h"

#include <memory>
#include <vector>

#include "platform/cp866.h"

namespace platform {

int CreateFreshName(const std::function<std::string(int)>& name, int tries,
                    const std::function<int(const std::string&)>& open, std::string* made,
                    bool takenOnDenied) {
  // The answer when tries is zero or less and the loop never runs.
  int rc = kDosFileExists;
  for (int i = 0; i < tries; ++i) {
    const std::string path = name(i);
    if (path.empty()) return kDosFileExists;
    rc = open(path);
    if (rc == kDosOk) {
      *made = path;
      return kDosOk;
    }
    if (rc != kDosFileExists && !(takenOnDenied && rc == kDosAccessDenied)) return rc;
  }
  return rc;
}

int PlaceFinished(const std::string& temp, const std::string& target, bool replace) {
  Env* env = GetEnv();
  return replace ? env->Replace(temp, target) : env->Rename(temp, target);
}

int WriteBeside(const std::string& target, const TWriteBeside& how) {
  Env* env = GetEnv();
  std::unique_ptr<File> f;
  std::string temp;
  int rc = CreateFreshName(
      how.name, how.tries,
      [&](const std::string& path) { return env->Open(path, OpenMode::kCreateNew, &f); }, &temp,
      how.takenOnDenied);
  // Nothing was created, so there is nothing to erase.
  if (rc != kDosOk) return rc;
  rc = how.write(*f);
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (rc == kDosOk) rc = f->Sync();
  // Closes after a failed write as well; its own error counts only when no earlier step failed.
  const int closeRc = f->Close();
  if (rc == kDosOk) rc = closeRc;
  if (rc == kDosOk) {
    if (how.beforePlace) how.beforePlace(temp);
    rc = PlaceFinished(temp, target, how.replace);
  }
  if (rc != kDosOk) {
    // A read-only file may refuse to be erased. The results of both calls are dropped, so the
    // caller gets the error that started the cleanup.
    if (how.writableBeforeErase) env->SetAttr(temp, 0);
    env->Erase(temp);
  }
  return rc;
}

int PublishUnderFreeName(const std::string& temp, const std::function<std::string()>& nextName,
                         int tries, std::string* placed) {
  Env* env = GetEnv();
  for (int attempt = 0; attempt < tries; ++attempt) {
    const std::string name = nextName();
    if (name.empty()) break;
    const int rc = env->Rename(temp, name);
    if (rc == kDosOk) {
      *placed = name;
      return kDosOk;
    }
    // A refused rename is a clash only when the name is there now; else it
    // is the directory's own error.
    uint8_t attr = 0;
    if ((rc != kDosAccessDenied && rc != kDosFileExists) ||
        env->GetAttr(name, &attr) != kDosOk)
      return rc;
  }
  return kDosFileExists;
}

bool RemoveLeftover(const std::string& path) {
  Env* env = GetEnv();
  const size_t cut = path.find_last_of("\\/:");
  // The separator stays with the directory: C:OUT.BIN splits into C: and OUT.BIN.
  const std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  // Folded as the programs' own text routines fold, which keeps Yo and its
  // kin as written.
  std::string upper = cut == std::string::npos ? path : path.substr(cut + 1);
  for (char& c : upper) c = Cp866Upper(c, Cp866Fold::kText);
  std::vector<FindEntry> entries;
  env->FindFiles(dir + "*.*",
                 kAttrArchive | kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory,
                 &entries);
  bool ok = true;
  // Erase stands before ok in the condition, so after one failure the remaining matches are still
  // tried.
  for (const FindEntry& e : entries)
    if (e.name == upper) ok = env->Erase(dir + e.realName) == kDosOk && ok;
  // A link that leads nowhere is in no listing; it goes as well.
  env->Erase(path);
  return ok;
}

}  // namespace platform
