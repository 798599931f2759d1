/*
 * Matches DOS masks, steps through search results and lists the raw names of a directory.
 * DirSearch fetches the whole result from the current Env in First, and Next merely moves an index
 * over it, so changes made to the directory in between are not seen. ListDirNames reads the host
 * directory itself and neither filters by attribute nor sorts.
 */
#include "platform/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/cp866.h"

namespace platform {

namespace {

// One field (name or extension): '*' takes the rest, '?' one character or
// none when the name field is already used up.
bool FieldMatch(const std::string& mask, const std::string& name) {
  size_t j = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    char m = mask[i];
    if (m == '*') return true;
    // A '?' past the end of the name costs nothing, so "READ?" matches "READ".
    if (m == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || m != name[j]) return false;
    ++j;
  }
  // Characters left over mean no match: "SU?" is used up before "SUNDAY" is.
  return j == name.size();
}

void Split(const std::string& s, std::string* name, std::string* ext) {
  // The last dot divides: "A.B.C" gives "A.B" and "C". Without a dot the extension is empty, which
  // '*' still accepts.
  size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    *name = s;
    ext->clear();
  } else {
    *name = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

}  // namespace

bool WildcardMatch(const std::string& mask, const std::string& name) {
  std::string um = Cp866UpperString(mask), un = Cp866UpperString(name);
  std::string mName, mExt, nName, nExt;
  Split(um, &mName, &mExt);
  Split(un, &nName, &nExt);
  return FieldMatch(mName, nName) && FieldMatch(mExt, nExt);
}

int DirSearch::First(const std::string& mask, uint8_t attr) {
  entries_.clear();
  index_ = 0;
  int rc = GetEnv()->FindFiles(mask, attr, &entries_);
  if (rc == kDosOk && entries_.empty()) rc = kDosNoMoreFiles;
  if (rc != kDosOk) entries_.clear();
  return rc;
}

int DirSearch::Next() {
  if (index_ + 1 >= entries_.size()) {
    // Stay on the last entry, so Entry() remains valid after the end is reported.
    index_ = entries_.size() ? entries_.size() - 1 : 0;
    return kDosNoMoreFiles;
  }
  ++index_;
  return kDosOk;
}

int ListDirNames(const std::string& dir, std::vector<DirName>* out) {
  out->clear();
  std::string host = GetEnv()->HostPath(dir);
  if (host.empty()) return kDosPathNotFound;
  if (host.back() != '/') host += '/';
  DIR* d = opendir(host.c_str());
  if (!d) return kDosPathNotFound;
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    DirName e;
    e.name = name;
    if (de->d_type == DT_UNKNOWN) {
      struct stat st;
      // lstat keeps a link to a directory from counting as one, in line with DT_LNK from the other
      // branch.
      e.isDir = lstat((host + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } else {
      e.isDir = de->d_type == DT_DIR;
    }
    out->push_back(std::move(e));
  }
  closedir(d);
  return kDosOk;
}

}  // namespace platform
