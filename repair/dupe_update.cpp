/*
 * Goes through the files of the result directories and asks a dupe base whether each one's content
 * is known. CopyMove picks the way: 0 works on the permanent base, which new files enter, while 1
 * (copy) and 2 (move) work on a temporary base and hand the dupes to PutAside. A base is opened
 * and closed around each directory, and the totals run on over all of them to the closing lines on
 * the console and in the log.
 */
#include "repair/dupe_update.h"

#include <set>
#include <string>
#include <vector>

#include "base/dupe_base.h"
#include "common/console.h"
#include "common/copy_move.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"
#include "repair/repair_output.h"

namespace {

// The result directories, sorted and each once. An empty one is left out:
// it would read the current directory.
std::set<std::string> ResultDirectories() {
  // The backslash is added before the insert, so one directory written with and without it makes a
  // single entry.
  std::set<std::string> dirs;
  for (const auto& rule : ResultDirList)
    if (!rule->Dir.empty()) dirs.insert(EnsureBackslash(rule->Dir));
  if (!Settings.ResultPath.empty()) dirs.insert(EnsureBackslash(Settings.ResultPath));
  return dirs;
}

// Copies or moves a dupe to DUPE_PATH under a free name; the file stays
// where it is when that fails.
void PutAside(const std::string& path, const std::string& name, bool move) {
  LogLine("DUP: " + path, kLogPlus);
  const std::string dupeDir = EnsureBackslash(Settings.DupePath);
  // The result is a bare name, empty when no free one is left; without the test for that, the
  // target would be the directory itself.
  const std::string target = UniqueFileName(dupeDir + name);
  const bool done = !target.empty() && (move ? CopyMoveFile(path, dupeDir + target, true)
                                             : CopyFileNoReplace(path, dupeDir + target));
  if (!done) LogLine((move ? "Can't move: " : "Can't copy: ") + path, kLogError);
}

}  // namespace

void DupeBaseUpdateMode(TRepairRun& run) {
  const bool aside = run.options.CopyMove != 0;
  // Checked before the log lines, the scan and the opening of a base, so this stop leaves nothing
  // behind.
  if (aside && Settings.DupePath.empty()) Fatal("DUPE_PATH not set!");
  const char* mode = aside ? "* Copy/Move dupes mode *" : "* DupeBase update mode *";
  LogLine(mode, kLogPlus);
  WriteColored(std::string(" ") + mode + "\r\n", kColorBanner);

  const std::set<std::string> dirs = ResultDirectories();
  int total = 0, fresh = 0;
  for (const std::string& dir : dirs) {
    WriteColored("Scanning files at " + dir + "...", kColorInfo);
    LogLine("Scanning: " + dir, kLogPlus);
    std::vector<platform::FindEntry> found;
    platform::GetEnv()->FindFiles(dir + "*.*", platform::kAttrArchive | platform::kAttrReadOnly,
                                  &found);
    std::vector<platform::FindEntry> names;
    for (platform::FindEntry& e : found) {
      ++total;
      // Empty files and those with the extension UD count in the total but are not looked up.
      if (UpperStr(GetExtension(e.name)) != "UD" && e.size != 0) names.push_back(std::move(e));
    }
    WriteColored("Checking...\r\n", kColorInfo);

    TDupeBase base;
    if (aside)
      base.InitTemp();
    else
      base.Init();
    // Last to first: of two equal files the later in the list counts as new and the earlier as the
    // dupe. The percentage counts up as left falls and ends at 100.
    for (size_t left = names.size(); left > 0; --left) {
      const platform::FindEntry& e = names[left - 1];
      const std::string path = dir + e.realName;
      if (!base.IsDupe(path, e.name))
        ++fresh;
      else if (aside)
        PutAside(path, e.realName, run.options.CopyMove == 2);
      if (!Settings.Quiet)
        WriteMsg("\r" + std::to_string(100 - Percent(left - 1, names.size())) + "%\r");
    }
    if (aside)
      base.DoneTemp();
    else
      base.Done();
  }
  WriteColored("Total: " + std::to_string(total) + ", New: " + std::to_string(fresh) +
                   " files processed.\r\n",
               kColorBanner);
  LogLine("Result dir(s): " + std::to_string(dirs.size()) + ", Total files: " +
              std::to_string(total) + ", New files: " + std::to_string(fresh),
          kLogEquals);
}
