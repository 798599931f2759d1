#include "repair/repair_state.h"

#include "base/index_record.h"
#include "base/section_names.h"
#include "common/console.h"
#include "common/log.h"
#include "common/strings.h"
#include "platform/path.h"

TRepairOptions RepairOptions;
TRepairStats RepairStats;

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

void ShowModeBanner(const std::string& word, const std::string& logLine) {
  WriteMsg("\r\n");
  WriteColored(word, kColorStatistics);
  WriteColored(" mode.\r\n\n", kColorNormal);
  LogLine(logLine, kLogPlus);
}

int Percent(size_t i, size_t count) {
  if (count == 0) return 100;
  return static_cast<int>((2 * i * 100 + count) / (2 * count));
}

bool IsDupeFileName(const std::string& name) {
  const std::string part = FileNamePart(name);
  const size_t dot = part.rfind('.');
  if (dot == std::string::npos || part.size() != dot + 4) return false;
  return (part[dot + 1] == 'D' || part[dot + 1] == 'd') && IsHex(part[dot + 2]) &&
         IsHex(part[dot + 3]);
}

std::vector<platform::FindEntry> FindBaseFiles(const std::string& dir, const std::string& mask) {
  std::vector<platform::FindEntry> found, kept;
  platform::GetEnv()->FindFiles(dir + mask, platform::kAttrArchive | platform::kAttrReadOnly,
                                &found);
  const std::string upper = UpperStr(mask);
  for (platform::FindEntry& e : found) {
    // DOS masks let PHOTO.JPG through "*.J??" and NOTES.DOC through "*.D??".
    if (upper == "*.J??" && !IsIndexFileName(e.name)) continue;
    if (upper == "*.D??" && !IsDupeFileName(e.name)) continue;
    kept.push_back(std::move(e));
  }
  return kept;
}

bool PathExists(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetEnv()->GetAttr(path, &attr) == platform::kDosOk;
}

bool MoveToBadFolder(const std::string& path) {
  const std::string target = BadSectionName("");
  if (target.empty() || platform::MoveFile(path, target) != platform::kDosOk) {
    LogLine("Can't move " + FileNamePart(path), kLogError);
    return false;
  }
  return true;
}
