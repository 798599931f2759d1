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
#include "platform/dir_trust.h"
#include "platform/env.h"
#include "platform/find.h"
#include "platform/format.h"
#include "platform/path.h"

namespace {

constexpr uint32_t kGroupCount = 0x10000;  // 0000 .. FFFF
constexpr int kIndexNames = 0x100;         // j00 .. jFF
constexpr int kDupeNames = 0x100;          // D00 .. DFF
constexpr uint32_t kBadExtensions = 100;   // U00 .. U99

}  // namespace

// What the base directory holds, read once per run (and again when UUE_PATH
// changes) and kept up to date with our own new files, so that neither
// handing out a group nor finding a target's index files lists the whole
// base for each section: the groups taken, and the index files by target.
struct TBaseDirCache {
  std::string dir;
  bool filled = false;
  std::vector<bool> taken;
  // "FOO.J" (upper case) -> real names of FOO.Jxx, in directory order.
  std::unordered_map<std::string, std::vector<std::string>> indexes;
  std::unordered_set<std::string> names;  // upper case: every entry and what we made
};

// upper: realName upper-cased.
void TSectionNames::AddIndex(const std::string& realName, const std::string& upper) {
  std::vector<std::string>& names = base_->indexes[upper.substr(0, upper.size() - 2)];
  // Kept in upper-case order; a fill in name order mostly appends.
  if (names.empty() || UpperStr(names.back()) < upper) {
    names.push_back(realName);
    return;
  }
  auto at = std::find_if(names.begin(), names.end(),
                         [&](const std::string& n) { return UpperStr(n) >= upper; });
  if (at == names.end() || UpperStr(*at) != upper) names.insert(at, realName);
}

void TSectionNames::AddIndex(const std::string& realName) {
  AddIndex(realName, UpperStr(realName));
}

namespace {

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

}  // namespace

// entries: the base directory's listing.
void TSectionNames::FillBase(const std::vector<platform::DirName>& entries) {
  // Another base directory has groups of its own.
  if (base_->filled && base_->dir != Settings.UuePath) GroupCounter = 0;
  *base_ = TBaseDirCache();
  base_->dir = Settings.UuePath;
  base_->filled = true;
  base_->taken.assign(kGroupCount, false);
  base_->names.reserve(entries.size());
  // Index files go in by name, so of two that differ only in case the first
  // in byte order is the one found.
  std::vector<std::pair<const std::string*, std::string>> indexes;
  for (const auto& e : entries) {
    std::string upper = UpperStr(e.name);
    int g = GroupOfName(upper);
    if (g >= 0) base_->taken[g] = true;
    if (!e.isDir && IsIndexFileName(upper)) indexes.emplace_back(&e.name, upper);
    base_->names.insert(std::move(upper));
  }
  std::sort(indexes.begin(), indexes.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  base_->indexes.reserve(indexes.size());
  for (const auto& [name, upper] : indexes) AddIndex(*name, upper);
}

void TSectionNames::FillBase() {
  // One read of the directory, no status per entry: a base holds tens of
  // thousands of files.
  std::vector<platform::DirName> entries;
  platform::ListDirNames(Settings.UuePath, &entries);
  FillBase(entries);
}

void TSectionNames::EnsureBase() {
  if (!base_->filled || base_->dir != Settings.UuePath) FillBase();
}

namespace {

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
}  // namespace

std::string TSectionNames::NoteBadFile(const std::string& path) {
  NoteBaseName(path);
  if (base_->filled) {
    platform::Env* env = platform::GetEnv();
    int g = GroupOfName(UpperStr(FileNamePart(path)));
    if (g >= 0 && env->HostPath(Settings.BadPath) == env->HostPath(base_->dir))
      base_->taken[g] = true;
  }
  return path;
}

TSectionNames::TSectionNames() : base_(std::make_unique<TBaseDirCache>()) {}

TSectionNames::~TSectionNames() = default;

void TSectionNames::Reset() {
  BadNameCounter = 0;
  GroupCounter = 0;
  *base_ = TBaseDirCache();
  TrustBaseListing(false);
}

std::vector<std::string> TSectionNames::IndexFilesOf(const std::string& fileName) {
  EnsureBase();
  auto it = base_->indexes.find(UpperStr(SetExtension(FileNamePart(fileName), "J")));
  return it == base_->indexes.end() ? std::vector<std::string>() : it->second;
}

void TSectionNames::NoteIndexFile(const std::string& name) {
  if (base_->filled && base_->dir == Settings.UuePath && IsIndexFileName(name)) {
    AddIndex(name);
    base_->names.insert(UpperStr(name));
  }
}

void TSectionNames::UseBaseListing(const std::vector<platform::DirName>& entries) {
  FillBase(entries);
}

void TSectionNames::TrustBaseListing(bool trust) {
  trust_.reset();
  if (trust) trust_ = std::make_unique<platform::TrustedDirectory>(Settings.UuePath);
}

void TSectionNames::RevalidateBaseListing() {
  if (!trust_ || platform::RevalidateDirectory(Settings.UuePath) || !base_->filled) return;
  // Another program changed the base: its listing is read again, the groups
  // this run handed out stay handed out.
  const uint32_t counter = GroupCounter;
  std::vector<bool> taken = base_->taken;
  std::unordered_set<std::string> names = base_->names;
  const auto indexes = base_->indexes;
  FillBase();
  GroupCounter = counter;
  for (size_t g = 0; g < taken.size(); ++g)
    if (taken[g]) base_->taken[g] = true;
  // Names this run made and the directory no longer shows count as taken
  // still: nothing is lost by skipping one.
  base_->names.insert(names.begin(), names.end());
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

bool TSectionNames::BaseNameTaken(const std::string& path) {
  if (!trust_ || EnsureBackslash(DirPart(path)) != Settings.UuePath)
    return platform::NameTaken(path);
  EnsureBase();
  return base_->names.count(UpperStr(FileNamePart(path))) != 0;
}

void TSectionNames::NoteBaseName(const std::string& path) {
  if (base_->filled && EnsureBackslash(DirPart(path)) == base_->dir &&
      base_->dir == Settings.UuePath)
    base_->names.insert(UpperStr(FileNamePart(path)));
}

int32_t TSectionNames::NextGroupNumber() {
  EnsureBase();
  while (GroupCounter < kGroupCount) {
    uint32_t g = GroupCounter++;
    if (base_->taken[g]) continue;
    base_->taken[g] = true;
    return static_cast<int32_t>(g);
  }
  ReportNoFreeName("group number");
  return -1;
}

std::string TSectionNames::NewIndexName(const std::string& name) {
  std::string base = FileNamePart(name);
  for (int i = 0; i < kIndexNames; ++i) {
    std::string candidate = SetExtension(base, platform::Format("j%02x", {i}));
    if (!BaseNameTaken(Settings.UuePath + candidate)) return candidate;
  }
  ReportNoFreeName("index name for " + base);
  return "";
}

std::string TSectionNames::SectionFileName(int32_t group, uint16_t sectionNo,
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

std::string TSectionNames::BadSectionName(const std::string& name) {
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
