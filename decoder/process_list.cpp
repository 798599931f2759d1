/*
 * Reads the process file into a list of blocks and later starts the programs whose masks fit a
 * decoded file. Prepare cleans each line, which then sets a field of the one open block; END has
 * CloseBlock check the block and move it into the list. Errors in the file go through Fatal, which
 * throws, so a list that is returned holds complete blocks. A program that fails to start is
 * logged instead, and the walk goes on.
 */
#include "decoder/process_list.h"

#include <algorithm>
#include <optional>

#include "common/console.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/template.h"
#include "decoder/comspec.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stream.h"


namespace {

// A line of the process file: upper-cased for its keywords, names and
// masks, and as written for the program and the option template.
struct ProcessLine {
  std::string up, orig;
  // A prefix test: OPTIONS is taken as OPT and FILES as FILE.
  bool Starts(const char* keyword) const { return up.starts_with(keyword); }
  std::string Word(int n) const { return GetWord(n, up, " "); }
  std::string OrigWord(int n) const { return GetWord(n, orig, " "); }
};

// The line as the reader takes it; nullopt for a line it skips.
std::optional<ProcessLine> Prepare(std::string text) {
  // Word splits at blanks alone, so a tab left in place would join two words.
  std::replace(text.begin(), text.end(), '\t', ' ');
  text = TrimBlanks(text);
  if (text.starts_with("%")) {
    if (!UpperStr(text).starts_with("%DOS%")) return std::nullopt;
    text = TrimBlanks(text.substr(5));
  }
  // Tested after the %DOS% prefix is gone, so "%DOS% ; note" is skipped as a comment too.
  if (text.empty() || text[0] == ';') return std::nullopt;
  return ProcessLine{UpperStr(text), text};
}

// Lines of a block may come in any order and a repeated one overwrites, so what is missing can be
// told only at END. The item is left moved from; the caller must reset it.
void CloseBlock(TProcessList& list, TProcessItem& item) {
  std::string found = platform::FindProgram(item.Program);
  if (found.empty()) Fatal("Process to run not found: " + item.Program);
  item.Program = found;
  if (item.Wildcard.empty()) Fatal("Wildcard not defined for process " + item.Name);
  if (item.Options.empty()) item.Options = "%s";
  list.push_back(std::move(item));
}

}  // namespace

std::unique_ptr<TProcessList> ReadProcessFile(const std::string& fileName) {
  if (!Settings.DizInfo || fileName.empty()) return nullptr;
  auto list = std::make_unique<TProcessList>();
  WriteMsg("Process list '" + platform::ShownPath(fileName) + "'...\r\n");
  platform::TextReader reader;
  if (reader.Open(fileName) != platform::kDosOk) Fatal("Not found: " + fileName);

  std::optional<TProcessItem> block;
  std::string text;
  while (reader.ReadLine(&text, kMaxStr)) {
    std::optional<ProcessLine> line = Prepare(text);
    if (!line) continue;
    if (line->Starts("PROCESS")) {
      if (block) Fatal("Previous block is not closed: " + block->Name);
      std::string name = line->Word(2);
      if (name.empty()) Fatal("Process name not defined!");
      block = TProcessItem{};
      block->Name = name;
    } else if (!block) {
      continue;  // outside a block only PROCESS counts
    } else if (line->Starts("RUN")) {
      block->Program = line->OrigWord(2);
    } else if (line->Starts("OPT")) {
      block->Options = line->OrigWord(2);
    } else if (line->Starts("FILE")) {
      block->Wildcard = line->Word(2);
    } else if (line->Starts("BREAK")) {
      block->Break = 1;
    } else if (line->Starts("END")) {
      CloseBlock(*list, *block);
      block.reset();
    } else {
      Fatal("Unknown parameter: " + line->Word(1) + " at block '" + block->Name + "'");
    }
  }
  // A read error ends the loop as the end of the file does; testing it first keeps a broken read
  // from being reported as a missing END.
  if (reader.Error() != platform::kDosOk) Fatal("Not found: " + fileName);
  if (block) Fatal("\"End\" expected for process block " + block->Name);
  reader.Close();
  return list;
}

std::string ExpandProcessOptions(const std::string& options, const std::string& path) {
  return ExpandTemplate(options, TemplateMacros().Set('S', path));
}

void RunProcessList(const TProcessList* list, const std::string& destPath,
                    const std::string& fileName) {
  if (!list || list->empty()) return;
  // The masks are upper case and take name and extension apart: Game.zip becomes GAME and ZIP, and
  // a name without an extension leaves ext empty.
  std::string name = UpperStr(fileName), ext;
  size_t dot;
  if (FindExtension(name, &dot)) {
    ext = name.substr(dot + 1);
    name.resize(dot);
  }
  // Handed to another program: the real host form, always absolute.
  const std::string hostPath = platform::GetEnv()->HostPath(destPath);
  for (const TProcessItem& item : *list) {
    if (!MatchMaskList(name, ext, item.Wildcard)) continue;
    WriteColored("\xFE Starting process " + item.Name + "\r\n", kColorInfo);
    LogLine("Start process: " + item.Name, kLogPlus);
    // OPT is one word, so its expansion is one argument; an empty one is none.
    std::string arg = ExpandProcessOptions(item.Options, hostPath);
    std::vector<std::string> args;
    // OPT %q, for one, expands to nothing and starts the program with no argument.
    if (!arg.empty()) args.push_back(arg);
    platform::RunResult r = RunViaComspec(item.Program, args);
    if (r.dosError == platform::kDosOk) LogLine("E/L: " + LongToText(r.exitCode), kLogEquals);
    else LogLine("Err: " + LongToText(r.dosError), kLogEquals);
    WriteColored("Ok\r\n", kColorBanner);
    // Reached whether or not the program started, but not for a block whose masks failed: its
    // BREAK does not end the list.
    if (item.Break) break;
  }
}
