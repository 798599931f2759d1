/*
 * Splits command lines, finds programs and runs them through the Env. RunProgram and
 * RunCommandInterpreter call each other: the first hands a "/C" call of the interpreter to the
 * second, which strips that word and a redirection to NUL and hands the remaining command back.
 * Each round uses up words, so nested interpreter calls come to an end.
 */
#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "platform/cp866.h"
#include "platform/path.h"

namespace platform {

namespace {

bool HasSeparator(const std::string& s) {
  for (char c : s)
    if (IsSeparator(c)) return true;
  return false;
}

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutable(const std::string& host) {
  // Directories can carry the execute bit too, so access alone would accept them.
  return IsRegularFile(host) && access(host.c_str(), X_OK) == 0;
}

// The name without a DOS program extension, or empty when it has none.
std::string WithoutDosExtension(const std::string& name) {
  // Five characters are the least for a name plus extension; ".EXE" alone has no bare name.
  if (name.size() < 5) return "";
  std::string ext = Cp866UpperString(name.substr(name.size() - 4));
  if (ext == ".EXE" || ext == ".COM" || ext == ".BAT") return name.substr(0, name.size() - 4);
  return "";
}

// The file dir + name when it is there (a program: a regular file we may
// run), else empty.
std::string FindIn(std::string dir, const std::string& name, bool program) {
  // dir must not be empty, since back() needs a character; both callers check that first.
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::string host = GetEnv()->HostPath(dir + name);
  return (program ? IsExecutable(host) : IsRegularFile(host)) ? host : "";
}

std::string FindAlongPath(const std::string& name, bool program) {
  std::string path = GetEnv()->GetVar("PATH");
  size_t i = 0;
  // At the end of the list j is the length, so i becomes one more than it and the loop stops.
  while (i <= path.size()) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    i = j + 1;
    // An empty or relative entry would search the current directory, where
    // posted files may lie.
    if (dir.empty() || dir[0] != '/') continue;
    std::string host = FindIn(dir, name, program);
    if (!host.empty()) return host;
  }
  return "";
}

bool IsNul(const std::string& s) { return Cp866UpperString(s) == "NUL"; }

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from the word's text so that "" yields an empty word. Quotes are dropped
  // and may open inside a word: a"b c"d gives ab cd. An unclosed quote runs to the end of the
  // line.
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string FindProgram(const std::string& name) { return FindProgram(name, ""); }

std::string FindProgram(const std::string& name, const std::string& firstDir) {
  if (name.empty()) return "";
  std::string bare = WithoutDosExtension(name);
  // A name with a separator says where the program is, so neither firstDir nor PATH is searched.
  if (HasSeparator(name)) {
    std::string host = GetEnv()->HostPath(name);
    if (IsExecutable(host)) return host;
    if (!bare.empty()) {
      host = GetEnv()->HostPath(bare);
      if (IsExecutable(host)) return host;
    }
    return "";
  }
  std::string found;
  if (!firstDir.empty()) {
    found = FindIn(firstDir, name, true);
    if (found.empty() && !bare.empty()) found = FindIn(firstDir, bare, true);
  }
  // The whole PATH is searched for the full name before the bare one, so TOOL.EXE in its last
  // directory wins over TOOL in its first.
  if (found.empty()) found = FindAlongPath(name, true);
  if (found.empty() && !bare.empty()) found = FindAlongPath(bare, true);
  return found;
}

// The file need not be executable. A name with a separator is refused and not looked up.
std::string FindFileAlongPath(const std::string& name) {
  if (name.empty() || HasSeparator(name)) return "";
  return FindAlongPath(name, false);
}

namespace {
// One per process, like the console it guards: what a program holds back
// must be out before a child writes to the same terminal.
void (*BeforeChildRuns)() = nullptr;
}  // namespace

// Holds one hook: a later call replaces it, and null removes it.
void SetBeforeChildRuns(void (*hook)()) { BeforeChildRuns = hook; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     bool discardStdout) {
  // Runs before the program is looked up, and again when an interpreter call comes back here, so
  // the hook must bear repeated calls.
  if (BeforeChildRuns) BeforeChildRuns();
  // The DOS programs run tools through COMSPEC with "/C"; here that is a direct run.
  if (!args.empty() && Cp866UpperString(args[0]) == "/C") {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
    // name.
    std::string base = program.substr(program.find_last_of("\\/") + 1);
    std::string upper = Cp866UpperString(base);
    std::string comspec = GetEnv()->GetVar("COMSPEC");
    // An empty program name with "/C" counts as the interpreter too.
    if (program.empty() || upper == "COMMAND.COM" || upper == "COMMAND" || upper == "CMD.EXE" ||
        upper == "CMD" || (!comspec.empty() && program == comspec)) {
      return RunCommandInterpreter(std::vector<std::string>(args.begin(), args.end()));
    }
  }
  RunResult result;
  std::string host = FindProgram(program);
  if (host.empty()) {
    result.dosError = kDosFileNotFound;
    return result;
  }
  return GetEnv()->Run(host, args, discardStdout);
}

RunResult RunCommandInterpreter(const std::vector<std::string>& words) {
  std::vector<std::string> rest;
  bool discard = false;
  size_t i = 0;
  if (i < words.size() && Cp866UpperString(words[i]) == "/C") ++i;
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Takes ">NUL" as one word or as two, in any case and any position; other redirections stay
    // plain arguments. "/C TOOL.EXE a >nul" runs TOOL.EXE with "a" and drops its output.
    if (w.size() > 1 && w[0] == '>' && IsNul(w.substr(1))) {
      discard = true;
    } else if (w == ">" && i + 1 < words.size() && IsNul(words[i + 1])) {
      discard = true;
      ++i;
    } else {
      rest.push_back(w);
    }
  }
  if (rest.empty()) {
    RunResult result;
    result.dosError = kDosFileNotFound;
    return result;
  }
  // Copied before the erase, which moves the later words down over the first.
  std::string program = rest.front();
  rest.erase(rest.begin());
  return RunProgram(program, rest, discard);
}

RunResult RunCommandInterpreter(const std::string& commandTail) {
  return RunCommandInterpreter(SplitCommandLine(commandTail));
}

}  // namespace platform
