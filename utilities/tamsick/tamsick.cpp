/*
 * Collects directories from a configuration file and its includes, adds the plain subdirectories
 * of one root and the result path, and writes them out as a list. TamsickMain runs these steps in
 * that order over one shared TamsickConfig: ReadConfigDirs has to come first, because the later
 * steps use the two paths it leaves there. Progress and errors go to the console. Too deep an
 * include chain ends the run by an exception, before the list is written.
 */
#include "utilities/tamsick/tamsick.h"

#include <vector>

#include "common/program.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

// Tabs separate words too, as in the reader of scan and decode, so both see
// the same directories.
constexpr char kDelimiters[] = " \t=";

void Say(const std::string& text) { platform::ConsoleWrite(text + "\r\n"); }

[[noreturn]] void HaltWithError(const std::string& message) {
  Say("Error: " + message);
  throw FatalExit{255};
}

}  // namespace

std::string HostDirForm(const std::string& dir) {
  if (!platform::DirectoryExists(dir)) return dir;
  return platform::GetEnv()->HostPath(dir);
}

void ReadConfigDirs(const std::string& fileName, TamsickConfig* config, int depth) {
  platform::TextReader reader;
  if (reader.Open(fileName) != platform::kDosOk) {
    Say("Config file not found: " + platform::ShownPath(fileName));
    return;
  }
  Say("Loading config: " + platform::ShownPath(fileName));
  std::string line;
  while (reader.ReadLine(&line, 255)) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';') continue;
    const std::string keyword = UpperStr(GetWord(1, line, kDelimiters));
    if (keyword == "RESULT_PATH") {
      // A later line replaces an earlier one, also across included files, since they all fill the
      // same config.
      config->resultPath = EnsureBackslash(GetWord(2, line, kDelimiters));
    } else if (keyword == "AUTOCREATERESULT") {
      config->autoCreateRoot = EnsureBackslash(GetWord(2, line, kDelimiters));
    } else if (keyword == "INCLUDE") {
      const std::string name = GetWord(2, line, kDelimiters);
      // The first file has depth 0, so with a limit of 16 a file that includes itself is loaded 17
      // times; the next INCLUDE would be depth 17 and halts.
      if (depth + 1 > kMaxIncludeDepth) HaltWithError("Include nesting too deep: " + name);
      ReadConfigDirs(name, config, depth + 1);
    } else if (keyword == "RESULTDIR") {
      // The directory is the third word; the second is skipped unread. A line with fewer words
      // adds nothing.
      const std::string dir = GetWord(3, line, kDelimiters);
      if (!dir.empty()) config->dirs.Insert(HostDirForm(dir));
    }
  }
  reader.Close();
}

// dir must end in a separator, because both the search pattern and the stored paths are built by
// plain appending.
void AddAutocreatedDirs(const std::string& dir, TamsickConfig* config) {
  Say("Loading autocreated areas...");
  std::vector<platform::FindEntry> found;
  if (platform::GetEnv()->FindFiles(dir + "*.*", platform::kAttrDirectory, &found) !=
      platform::kDosOk)
    return;
  const std::string root = HostDirForm(dir);
  for (const platform::FindEntry& e : found) {
    // Exactly the directory attribute: read-only and hidden ones stay out.
    if (e.name.empty() || e.name[0] == '.' || e.attr != platform::kAttrDirectory) continue;
    config->dirs.Insert(root + e.realName);
  }
}

bool WriteFreqList(const TSortedStrings& dirs, const std::string& path) {
  Say("Writting VELDRIM.FRQ...");
  std::string text = ";\r\n"
                     "; T-Mail freq file. Generated from VELDRIM config by Tamsick v1.0\r\n"
                     "; Directories where VELDRIM puts decoded files\r\n"
                     ";\r\n";
  for (const std::string& dir : dirs) text += dir + "\r\n";
  text += "; Total " + LongToText(static_cast<int32_t>(dirs.size())) + " directories added.\r\n";
  // The old list stays whole until the new one is on disk.
  return platform::WriteFileAtomic(path, text) == platform::kDosOk;
}

int TamsickMain() {
  Say("* Tamsick v1.0");
  TamsickConfig config;
  ReadConfigDirs("veldrim.cfg", &config);
  if (!config.autoCreateRoot.empty()) AddAutocreatedDirs(config.autoCreateRoot, &config);
  if (!config.resultPath.empty()) config.dirs.Insert(HostDirForm(config.resultPath));
  // With no directories gathered nothing is written: an existing list stays as it was and the exit
  // code is still 0.
  if (!config.dirs.empty() && !WriteFreqList(config.dirs, "veldrim.frq")) {
    Say("Cannot write VELDRIM.FRQ!");
    return 255;
  }
  Say("Done");
  return 0;
}
