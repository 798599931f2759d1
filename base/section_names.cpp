// The names of the files of the base: groups, index names, section and dupe
// section files, bad section files. Every counter stops at its last value.
#include "base/section_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "base/index_record.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/dir_cache.h"
#include "platform/env.h"
#include "platform/find.h"
#include "platform/format.h"
#include "platform/path.h"

// The name counters and the base listing below are the section writer's run
// state, global with it (see section_writer.cpp): one writer per process.
uint32_t BadNameCounter = 0;
uint32_t GroupCounter = 0;

namespace {

constexpr uint32_t kGroupCount = 0x10000;  // 0000 .. FFFF
constexpr int kIndexNames = 0x100;         // j00 .. jFF
constexpr int kDupeNames = 0x100;          // D00 .. DFF
constexpr uint32_t kBadExtensions = 100;   // U00 .. U99

// What the base directory holds, read once per run (and again when UUE_PATH
// changes) and kept up to date with our own new files, so that neither
// handing out a group nor finding a target's index files lists the whole
// base for each section: the groups taken, and the index files by target.
struct BaseDirCache {
  std::string dir;
  bool filled = false;
  std::vector<bool> taken;
  // "FOO.J" (upper case) -> real names of FOO.Jxx, in directory order.
  std::unordered_map<std::string, std::vector<std::string>> indexes;
  std::unordered_set<std::string> names;  // upper case: every entry and what we made
};
// Kept to the end of the process: its tens of thousands of names aren't
// freed one by one at exit.
BaseDirCache& Base = *new BaseDirCache;
bool Trusted = false;
std::string TrustedDir;  // the directory the platform's cache trusts for us

// upper: realName upper-cased.
void AddIndex(const std::string& realName, const std::string& upper) {
  std::vector<std::string>& names = Base.indexes[upper.substr(0, upper.size() - 2)];
  // Kept in upper-case order; a fill in name order mostly appends.
  if (names.empty() || UpperStr(names.back()) < upper) {
    names.push_back(realName);
    return;
  }
  auto at = std::find_if(names.begin(), names.end(),
                         [&](const std::string& n) { return UpperStr(n) >= upper; });
  if (at == names.end() || UpperStr(*at) != upper) names.insert(at, realName);
}

void AddIndex(const std::string& realName) { AddIndex(realName, UpperStr(realName)); }

// The group of a "%04x_*" name, or -1.
int GroupOfName(const std::string& name) {
  if (name.size() < 5 || name[4] != '_') return -1;
  int g = 0;
  for (int i = 0; i < 4; ++i) {
    int v = HexDigitValue(name[i]);
    if (v < 0) return -1;
    g = g * 16 + v;
  }
  return g;
}

// entries: the base directory's listing.
void FillBase(const std::vector<platform::DirName>& entries) {
  // Another base directory has groups of its own.
  if (Base.filled && Base.dir != Settings.UuePath) GroupCounter = 0;
  Base = BaseDirCache();
  Base.dir = Settings.UuePath;
  Base.filled = true;
  Base.taken.assign(kGroupCount, false);
  Base.names.reserve(entries.size());
  // Index files go in by name, so of two that differ only in case the first
  // in byte order is the one found.
  std::vector<std::pair<const std::string*, std::string>> indexes;
  for (const auto& e : entries) {
    std::string upper = UpperStr(e.name);
    int g = GroupOfName(upper);
    if (g >= 0) Base.taken[g] = true;
    if (!e.isDir && IsIndexFileName(upper)) indexes.emplace_back(&e.name, upper);
    Base.names.insert(std::move(upper));
  }
  std::sort(indexes.begin(), indexes.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  Base.indexes.reserve(indexes.size());
  for (const auto& [name, upper] : indexes) AddIndex(*name, upper);
}

void FillBase() {
  // One read of the directory, no status per entry: a base holds tens of
  // thousands of files.
  std::vector<platform::DirName> entries;
  platform::ListDirNames(Settings.UuePath, &entries);
  FillBase(entries);
}

void EnsureBase() {
  if (!Base.filled || Base.dir != Settings.UuePath) FillBase();
}

// A name counter ran out: the section is skipped, nothing is overwritten.
void ReportNoFreeName(const std::string& what) {
  WriteColored("No free " + what + ", section skipped!\r\n", kColorError);
  LogLine("No free " + what + ", section skipped.", kLogError);
}

bool ValidNameChar(unsigned char c) {
  return (c >= 0x20 && c <= 0x29) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         (c >= 0x40 && c <= 0x5A) || c == '_';
}

// Hex group, "_", section number, ".UUE", in any case.
bool IsSectionFileForm(const std::string& part) {
  const std::string upper = UpperStr(part);
  if (GroupOfName(upper) < 0 || upper.size() < 10 || upper.compare(upper.size() - 4, 4, ".UUE") != 0)
    return false;
  for (size_t i = 5; i + 4 < upper.size(); ++i)
    if (upper[i] < '0' || upper[i] > '9') return false;
  return true;
}

// The name part of a begin-line name when it is a plain file name that
// stays in its directory; empty otherwise.
std::string SafeBadName(const std::string& name) {
  std::string part = FileNamePart(name);
  if (part.empty() || part[0] == '.' || part.find("..") != std::string::npos) return "";
  for (char c : UpperStr(part))
    if (!ValidNameChar(static_cast<unsigned char>(c))) return "";
  return part;
}

// Without BAD_PATH bad section files go to the base directory, where a
// name from mail such as 0001_1.UUE would look like a group's section file:
// its group is taken, as a search of the directory would find it, so no
// later section file overwrites or appends to it.
std::string NoteBadFile(const std::string& path) {
  NoteBaseName(path);
  if (Base.filled) {
    platform::Env* env = platform::GetEnv();
    int g = GroupOfName(UpperStr(FileNamePart(path)));
    if (g >= 0 && env->HostPath(Settings.BadPath) == env->HostPath(Base.dir)) Base.taken[g] = true;
  }
  return path;
}

}  // namespace

void ResetSectionNames() {
  BadNameCounter = 0;
  GroupCounter = 0;
  Base = BaseDirCache();
  TrustBaseListing(false);
}

std::vector<std::string> IndexFilesOf(const std::string& fileName) {
  EnsureBase();
  auto it = Base.indexes.find(UpperStr(SetExtension(FileNamePart(fileName), "J")));
  return it == Base.indexes.end() ? std::vector<std::string>() : it->second;
}

void NoteIndexFile(const std::string& name) {
  if (Base.filled && Base.dir == Settings.UuePath && IsIndexFileName(name)) {
    AddIndex(name);
    Base.names.insert(UpperStr(name));
  }
}

void UseBaseListing(const std::vector<platform::DirName>& entries) { FillBase(entries); }

void TrustBaseListing(bool trust) {
  if (!TrustedDir.empty()) platform::TrustDirectory(TrustedDir, false);
  TrustedDir = trust ? Settings.UuePath : "";
  Trusted = trust;
  if (trust) platform::TrustDirectory(TrustedDir, true);
}

void RevalidateBaseListing() {
  if (!Trusted || platform::RevalidateDirectory(Settings.UuePath) || !Base.filled) return;
  // Another program changed the base: its listing is read again, the groups
  // this run handed out stay handed out.
  const uint32_t counter = GroupCounter;
  std::vector<bool> taken = Base.taken;
  std::unordered_set<std::string> names = Base.names;
  const auto indexes = Base.indexes;
  FillBase();
  GroupCounter = counter;
  for (size_t g = 0; g < taken.size(); ++g)
    if (taken[g]) Base.taken[g] = true;
  // Names this run made and the directory no longer shows count as taken
  // still: nothing is lost by skipping one.
  Base.names.insert(names.begin(), names.end());
  // Indexes still held in memory are found as before (one that went is
  // skipped when it can't be opened).
  for (const auto& [key, real] : indexes)
    for (const std::string& name : real) AddIndex(name);
}

int SectionFileGroup(const std::string& part) {
  const std::string upper = UpperStr(part);
  if (IsSectionFileForm(upper)) return GroupOfName(upper);
  // A dupe's name is its section file's with the extension D and two digits.
  if (!IsDupeFileName(upper) || !IsSectionFileForm(upper.substr(0, upper.rfind('.')) + ".UUE"))
    return -1;
  return GroupOfName(upper);
}

bool BaseNameTaken(const std::string& path) {
  if (!Trusted || EnsureBackslash(DirPart(path)) != Settings.UuePath)
    return platform::NameTaken(path);
  EnsureBase();
  return Base.names.count(UpperStr(FileNamePart(path))) != 0;
}

void NoteBaseName(const std::string& path) {
  if (Base.filled && EnsureBackslash(DirPart(path)) == Base.dir && Base.dir == Settings.UuePath)
    Base.names.insert(UpperStr(FileNamePart(path)));
}

int32_t NextGroupNumber() {
  EnsureBase();
  while (GroupCounter < kGroupCount) {
    uint32_t g = GroupCounter++;
    if (Base.taken[g]) continue;
    Base.taken[g] = true;
    return static_cast<int32_t>(g);
  }
  ReportNoFreeName("group number");
  return -1;
}

std::string NewIndexName(const std::string& name) {
  std::string base = FileNamePart(name);
  for (int i = 0; i < kIndexNames; ++i) {
    std::string candidate = SetExtension(base, platform::Format("j%02x", {i}));
    if (!BaseNameTaken(Settings.UuePath + candidate)) return candidate;
  }
  ReportNoFreeName("index name for " + base);
  return "";
}

std::string SectionFileName(int32_t group, uint16_t sectionNo,
                            const std::function<bool(const std::string&)>& reusable) {
  std::string part = platform::Format("%04x_%-d.UUE", {group, sectionNo});
  std::string name = Settings.UuePath + part;
  if (Settings.SectionExist != kSectionRename || !BaseNameTaken(name)) return name;
  WriteColored(platform::ShownPath(name) + " already exist, \r\n", kColorInfo);
  if (IsLogFull()) LogLine(part + " already exist, ", kLogDollar);
  for (int i = 0; i < kDupeNames; ++i) {
    std::string candidate = Settings.UuePath + SetExtension(part, "D" + ByteToHex(i));
    if (!BaseNameTaken(candidate) || (reusable && reusable(candidate))) return candidate;
  }
  ReportNoFreeName("dupe name for " + part);
  return "";
}

std::string BadSectionName(const std::string& name) {
  std::string safe = SafeBadName(name);
  if (!safe.empty()) {
    std::string candidate = Settings.BadPath + SetExtension(safe, "UUE");
    // A name of the form of the base's own section files is taken: with the
    // bad sections in the base, a later section of that group would meet it.
    if (!IsSectionFileForm(FileNamePart(candidate)) && !BaseNameTaken(candidate))
      return NoteBadFile(candidate);
    while (BadNameCounter < kBadExtensions) {
      candidate = Settings.BadPath +
                  SetExtension(safe, platform::Format("U%02d", {BadNameCounter++}));
      if (!BaseNameTaken(candidate)) return NoteBadFile(candidate);
    }
    ReportNoFreeName("bad file name for " + safe);
    return "";
  }
  while (BadNameCounter < UINT32_MAX) {
    std::string candidate =
        Settings.BadPath + platform::Format("BAD_%-d.UUE", {BadNameCounter++});
    if (!BaseNameTaken(candidate)) return candidate;
  }
  ReportNoFreeName("bad file name");
  return "";
}

int32_t FromChecksum(const std::string& name) {
  uint32_t sum = 0;
  for (unsigned char c : name) sum += c;
  return static_cast<int32_t>(65535u - sum);
}
