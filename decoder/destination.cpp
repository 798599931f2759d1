/*
 * Decides which directory a decoded file goes to and which per-file choices go with it.
 * ChooseDestination starts from Settings, lays matching rules over them, may switch to an
 * autocreated area directory, and applies the command line last. AutoCreateAreaDir makes that
 * directory under the name AreaDirName builds from the tag. Because later steps overwrite earlier
 * ones, their order is the order of precedence.
 */
#include "decoder/destination.h"

#include <cstring>
#include <vector>

#include "base/section_writer.h"
#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/path.h"

namespace {

// A byte an area tag may not bring into a directory name.
bool UnsafeInDirName(unsigned char c) {
  // The dot is allowed because AreaDirName splits the tag at it. Slashes must go, or a tag such as
  // "A/../B" could lead out of the root.
  return c < 0x21 || c == 0x7F || std::strchr("/\\:*?<>|\"", c) != nullptr;
}

bool SameDirectory(const std::string& a, const std::string& b) {
  return a == b || platform::SamePath(a, b);
}

// Members set under an if keep the earlier value when the rule leaves them unset; the rest are
// overwritten, wild included, so the last rule applied decides it.
void ApplyRule(const TResultRule& rule, TFileChoices& c, bool* wild) {
  *wild = rule.AreaMask.find('*') != std::string::npos;
  c.Dest = rule.Dir;
  if (rule.UpdateFilesBbs) c.NoFilesBbs = rule.UpdateFilesBbs == kRuleOff;
  if (rule.UpdateDescription) c.NoDescriptIon = rule.UpdateDescription == kRuleOff;
  if (rule.DescriptorMode) c.DescriptorMode = rule.DescriptorMode;
  for (int i = 0; i < 5; ++i) c.UseFields[i] = rule.UseFields[i];
  c.ResultExist = rule.ResultExist;
  c.TicFlag = rule.TicFlag != 0;
  c.ArchivePlus = rule.APlus != 0;
  if (!rule.DescriptorName.empty()) c.DescriptorName = rule.DescriptorName;
  if (!rule.TicArea.empty()) c.TicArea = rule.TicArea;
  c.ArchiveType = rule.ArchiveType;
}

// The first rule of the list whose area and file masks both match.
const TResultRule* FirstMatch(const std::vector<std::unique_ptr<TResultRule>>& rules,
                              const std::string& area, const std::string& name,
                              const std::string& ext) {
  // The list keeps ownership of the rule returned.
  for (const auto& rule : rules)
    if (TextMatchesList(area, rule->AreaMask) && MatchMaskList(name, ext, rule->FileMask))
      return rule.get();
  return nullptr;
}

}  // namespace

std::string AreaDirName(const std::string& area) {
  std::string tag = area;
  for (char& c : tag)
    if (UnsafeInDirName(static_cast<unsigned char>(c))) c = '_';
  std::vector<std::string> parts;
  // Words count from 1 and empty parts are skipped, so "..." yields none.
  for (int n = 1;; ++n) {
    std::string part = GetWord(n, tag, ".");
    if (part.empty()) break;
    parts.push_back(part);
  }
  if (parts.empty()) return {};
  // Shares 11 characters among the parts: three get 3 each, so FIDO.SOFT.UTIL gives FIDSOFUTI.
  // Twelve parts would get 0, hence the minimum of 1.
  const size_t k = std::max<size_t>(11 / parts.size(), 1);
  std::string name;
  for (const std::string& part : parts) {
    if (name.size() >= 11) break;
    name += part.substr(0, k);
  }
  // At most 11 characters are left here, which split into 8 and 3.
  if (name.size() > 8) name = name.substr(0, 8) + "." + name.substr(8);
  return UpperStr(name.substr(0, 12));
}

std::string AutoCreateAreaDir(const std::string& area) {
  if (area == kNetmailArea) return {};
  const std::string name = AreaDirName(area);
  if (name.empty()) return {};
  // The configured root keeps its case; only the new level is ours to name.
  const std::string path = Settings.AutoCreateResult + name;
  if (!platform::DirectoryExists(path)) {
    WriteColored("\xFE Autocreated area: " + area + "\r\n", kColorInfo);
    CreateDirPath(path);
    LogLine("A/C: '" + area + "', " + path, kLogPlus);
  }
  return EnsureBackslash(path);
}

std::string ChooseDestination(const TDecoderOptions& options, const std::string& area,
                              const std::string& fileName, TFileChoices& c) {
  const std::string upper = UpperStr(fileName);
  std::string name = upper, ext;
  size_t dot;
  if (FindExtension(upper, &dot)) {
    name = upper.substr(0, dot);
    ext = upper.substr(dot + 1);
  }

  // Starts afresh, so no choice of the previous file carries over.
  c = TFileChoices{};
  c.NoFilesBbs = Settings.UpdateFilesBbs == 0;
  c.NoDescriptIon = Settings.UpdateDescription == 0;
  for (int i = 0; i < 5; ++i) c.UseFields[i] = Settings.UseFields[i];
  c.DescriptorMode = Settings.DescriptorMode;
  c.ResultExist = Settings.ResultExist;
  c.Dest = Settings.ResultPath;
  c.DescriptorName = Settings.DescriptorName;
  bool wild = false;

  // A RESULTDIR match is applied over a RESULTRULES match.
  if (const TResultRule* rule = FirstMatch(ResultRulesList, area, name, ext))
    ApplyRule(*rule, c, &wild);
  if (const TResultRule* rule = FirstMatch(ResultDirList, area, name, ext)) ApplyRule(*rule, c, &wild);

  // A rule that already leads elsewhere wins over autocreation.
  if (!Settings.AutoCreateResult.empty() && SameDirectory(c.Dest, Settings.ResultPath) &&
      !TextInMaskLists(DisableAutoCreateList, area)) {
    std::string dir = AutoCreateAreaDir(area);
    if (!dir.empty()) c.Dest = dir;
  }
  if (!options.DestOverride.empty()) c.Dest = options.DestOverride;
  // Zero means the switch wasn't given and leaves the rule's choice standing.
  if (options.SwitchF) c.NoFilesBbs = options.SwitchF == kSwitchMinus;
  if (options.SwitchU) c.NoDescriptIon = options.SwitchU == kSwitchMinus;

  c.Redirected = !SameDirectory(c.Dest, Settings.ResultPath);
  // A mask with '*' covers many areas, so its directory doesn't stand for one area.
  c.AreaDirDest = c.Redirected && !wild;
  return c.Dest;
}
