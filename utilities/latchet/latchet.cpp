/*
 * Runs the archiver with the arguments it was given, counts the mail bundles left in the inbound
 * directory and, with none or one left, runs the scanner. LatchetMain leads: it reads the
 * configuration first, since the inbound path, scanner name and parameters all come from it, and
 * counts only after the archiver has ended. The exit code is the archiver's; trouble with the
 * scanner is only reported. Fatal errors leave through HaltWithError as a FatalExit exception.
 */
#include "utilities/latchet/latchet.h"

#include "common/program.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace {

constexpr char kDelimiters[] = " ,=";
constexpr size_t kValueColumn = 7;  // values of PARAMS and INCLUDE start in column 8

void Say(const std::string& text) { platform::ConsoleWrite(text + "\r\n"); }

// Cuts by position, not by word, so blanks inside the value survive. A line of seven characters or
// fewer gives an empty value.
std::string FromValueColumn(const std::string& line) {
  return TrimBlanks(line.size() > kValueColumn ? line.substr(kValueColumn) : "");
}

// A colon counts as well, so a drive prefix such as C: makes the name a path.
bool HasDirectory(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

// A bare scanner name is taken from Latchet's own directory, never from the
// current one, where mail is unpacked.
std::string ScannerProgram(const std::string& scanner) {
  if (scanner.empty()) return "";
  if (HasDirectory(scanner)) return platform::FindProgram(scanner);
  return platform::FindProgram(EnsureBackslash(platform::GetEnv()->ProgramDir()) + scanner);
}

void Usage() {
  Say("\r\nUsing:");
  Say("");
  Say(" LATCHET <arg1> <arg2>, Where:");
  Say("");
  Say("  <arg1..> - archiver's argument strings");
}

}  // namespace

// Throws rather than exits, so readers still open along an INCLUDE chain are closed on the way
// out.
void HaltWithError(const std::string& message) {
  Say("Error: " + message);
  throw FatalExit{255};
}

void ReadLatchetConfig(const std::string& fileName, LatchetConfig* config, int depth) {
  platform::TextReader reader;
  if (reader.Open(fileName) != platform::kDosOk) return;
  std::string line;
  while (reader.ReadLine(&line, 128)) {
    // A tab becomes one blank, so it takes one column when the value column is counted.
    for (char& c : line)
      if (c == '\t') c = ' ';
    // Trimmed before the columns are counted, so indenting a line doesn't shift its value.
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';') continue;
    // With no ';' find gives npos and the whole line stays. A value can therefore never contain a
    // ';'.
    line = line.substr(0, line.find(';'));
    const std::string keyword = UpperStr(GetWord(1, line, kDelimiters));
    // Only the start has to match: "InboundDir" is taken as INBOUND.
    auto is = [&](const char* name) { return keyword.rfind(name, 0) == 0; };
    if (is("INBOUND")) {
      config->inbound = EnsureBackslash(GetWord(2, line, kDelimiters));
    } else if (is("SCANNER")) {
      config->scanner = GetWord(2, line, kDelimiters);
    } else if (is("PARAMS")) {
      config->params = FromValueColumn(line);
    } else if (is("INCLUDE")) {
      const std::string name = FromValueColumn(line);
      // The main file has depth 0, so the sixteenth nested file is still read and the seventeenth
      // is refused before it is opened.
      if (depth + 1 > kMaxIncludeDepth) HaltWithError("Include nesting too deep: " + name);
      // The included file fills the same config at this point, so its values replace earlier ones
      // and later lines replace its own.
      ReadLatchetConfig(name, config, depth + 1);
    }
  }
}

int CountBundles(const std::string& inbound) {
  static const char* const kDays[] = {"su?", "mo?", "tu?", "we?", "th?", "fr?", "sa?"};
  int total = 0;
  // A mask whose search fails, as in a missing directory, adds nothing to the count.
  for (const char* day : kDays) {
    std::vector<platform::FindEntry> found;
    if (platform::GetEnv()->FindFiles(inbound + "*." + day, platform::kAttrArchive, &found) ==
        platform::kDosOk)
      total += static_cast<int>(found.size());
  }
  return total;
}

int LatchetMain(const std::vector<std::string>& args) {
  platform::Env* env = platform::GetEnv();
  Say("* LATCHET v1.0 Squish Utility");
  LatchetConfig config;
  ReadLatchetConfig(EnsureBackslash(env->ProgramDir()) + "LATCHET.CFG", &config);
  if (args.size() < 2) {
    Usage();
    return 0;
  }

  // Bundle names come from remote systems: each argument goes to the
  // archiver as it came, and no shell ever sees them.
  const std::string archiver = platform::FindProgram(args[0]);
  if (archiver.empty()) HaltWithError("Can't find archiver: " + args[0]);
  const std::vector<std::string> archiverArgs(args.begin() + 1, args.end());
  // Only for the message; the archiver itself gets the separate arguments.
  std::string argLine;
  for (const std::string& a : archiverArgs) argLine += a + " ";
  Say("\xFE Running archiver: " + archiver + " " + argLine);
  Say("");
  const platform::RunResult archived = env->Run(archiver, archiverArgs, false);
  if (archived.dosError != platform::kDosOk)
    HaltWithError("Dos error :" + LongToText(archived.dosError));
  // A signal already counts as 128 + its number: never as success.
  const int errorLevel = archived.exitCode;
  Say("\r\nArchiver errorlevel: " + LongToText(errorLevel));

  const int left = CountBundles(config.inbound);
  Say("Unhandled archives: " + LongToText(left));
  if (left <= 1) {
    Say("\xFE Running VELDRIM in scanner mode...");
    Say("\xFE Params: " + config.params);
    Say("");
    const std::string scanner = ScannerProgram(config.scanner);
    platform::RunResult scanned;
    // Set beforehand, so a scanner that wasn't found takes the same error path as one that
    // couldn't be started.
    scanned.dosError = platform::kDosFileNotFound;
    if (!scanner.empty())
      scanned = env->Run(scanner, platform::SplitCommandLine(config.params), false);
    // The tosser must still learn the archiver's result.
    if (scanned.dosError != platform::kDosOk)
      Say("Error: Can't run decoder: " + LongToText(scanned.dosError));
  }
  Say("\r\n\xFE Done. Exiting with errorlevel: " + LongToText(errorLevel));
  return errorLevel;
}
