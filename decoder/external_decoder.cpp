#include "decoder/external_decoder.h"

#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/template.h"
#include "decoder/section_merge.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/replace_file.h"


namespace {

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The real host form of a path handed to another program.
std::string HostForm(const std::string& path) {
  if (path.empty()) return path;
  std::string host = platform::GetEnv()->HostPath(path);
  return host.empty() ? path : host;
}

// The files a wildcard word names, as a DOS program expands its own
// arguments: in name order, relative to TEMP_PATH (where the decoder runs)
// when the word has no directory. Empty when nothing matches.
std::vector<std::string> ExpandWildcardWord(const std::string& word) {
  const size_t cut = word.find_last_of("\\/");
  const std::string dir = cut == std::string::npos ? "" : word.substr(0, cut + 1);
  std::vector<platform::FindEntry> entries;
  platform::GetEnv()->FindFiles((dir.empty() ? Settings.TempPath : dir) + word.substr(dir.size()),
                                platform::kAttrArchive | platform::kAttrReadOnly, &entries);
  std::vector<std::string> files;
  for (const platform::FindEntry& e : entries)
    files.push_back(dir.empty() ? e.realName : HostForm(dir + e.realName));
  return files;
}

}  // namespace

std::vector<std::string> BuildDecoderCommand(const std::string& tmpl, const std::string& s,
                                             const std::string& f, const std::string& d,
                                             const std::string& r, const std::string& a) {
  TemplateMacros macros;
  macros.Set('S', HostForm(s)).Set('F', HostForm(f)).Set('D', HostForm(d)).Set('A', HostForm(a));
  macros.Set('M', HostForm(MergedSectionsPath())).Set('R', r);
  std::vector<std::string> args;
  for (const std::string& word : platform::SplitCommandLine(tmpl)) {
    std::string out;
    bool wildcard = false;       // the word's own text holds a wildcard
    bool valueWildcard = false;  // a value put in does
    for (const TemplatePiece& piece : ExpandTemplatePieces(word, macros)) {
      if (piece.letter == 0) {
        wildcard = wildcard || HasWildcard(piece.text);
      } else {
        // A posted name never becomes an option.
        if (piece.letter == 'R' && out.empty() && r.starts_with("-")) out = "./";
        valueWildcard = valueWildcard || HasWildcard(piece.text);
      }
      out += piece.text;
    }
    if (out.empty()) continue;
    if (wildcard && !valueWildcard) {
      std::vector<std::string> files = ExpandWildcardWord(out);
      if (!files.empty()) {
        args.insert(args.end(), files.begin(), files.end());
        continue;
      }
    }
    args.push_back(out);
  }
  return args;
}

TDecoderExit RunExternalDecoder(const std::string& programPath,
                                const std::vector<std::string>& args) {
  const std::string name = FileNamePart(programPath);
  WriteMsg("Running external decoder '" + name + "'...\r\n");
  if (!Settings.Quiet) SetColor(kColorChild);
  platform::ConsoleWrite("\r\n");  // the child's output starts on a line of its own
  // The decoder runs in TEMP_PATH, so one that writes under the name of
  // the begin line writes there.
  platform::Env* env = platform::GetEnv();
  const std::string previousDir = env->CurrentDir();
  const bool moved =
      !Settings.TempPath.empty() && env->ChangeDir(Settings.TempPath) == platform::kDosOk;
  const platform::RunResult run = platform::RunProgram(programPath, args);
  if (moved) env->ChangeDir(previousDir);
  if (!Settings.Quiet) SetColor(kColorNormal);

  TDecoderExit exit;
  exit.DosError = static_cast<uint16_t>(run.dosError);
  exit.ExitCode = static_cast<uint16_t>(run.exitCode);
  if (run.signaled && exit.ExitCode == 0) exit.ExitCode = 0xFF;  // a signal is never success
  if (exit.ExitCode != 0)
    LogLine("External '" + name + "', ErrorLevel: " + std::to_string(exit.ExitCode), kLogError);
  if (exit.DosError != 0) LogLine("Exec error #" + std::to_string(exit.DosError), kLogError);
  return exit;
}

TExternalDecodeResult DecodeWithExternal(const TDecoderPaths& decoders, const TIndexRecord& index,
                                         const std::string& tempOut, const std::string& dest) {
  TExternalDecodeResult result;
  if (!CheckAllSectionsExist(index)) return result;
  const TSectionRecord* first = index.FindSection(1);
  if (!first) return result;
  const bool merge = Settings.MergeFirst != 0;
  if (merge && !MergeSections(index)) return result;

  const std::string s = Settings.UuePath + first->FileName;
  const std::string a = Settings.UuePath + first->FileName.substr(0, 5);
  auto attempt = [&](const std::string& program, const std::string& params) {
    // What a decoder left before (a partial file of a failed run among
    // them) must not pass as this run's work.
    if (!platform::RemoveLeftover(tempOut)) return false;
    result.DecoderRan = true;
    result.Exit = RunExternalDecoder(
        program, BuildDecoderCommand(params, s, tempOut, dest, index.FileName, a));
    result.Size = FileSizeOf(tempOut);
    return result.Exit.Ok() && result.Size > 0;
  };
  result.Ok = attempt(decoders.Decoder, Settings.DecoderParams);
  if (!result.Ok && !decoders.Alt.empty()) {
    WriteColored("\r\nStandard decoder error - running alternative decoder...\r\n\n",
                 kColorAlternative);
    result.Ok = attempt(decoders.Alt, Settings.AltDecoderParams);
  }
  if (merge) EraseIfExists(MergedSectionsPath());
  return result;
}

int64_t FileSizeOf(const std::string& path) {
  std::unique_ptr<platform::File> file;
  if (!platform::FileExists(path) ||
      platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file) != platform::kDosOk)
    return -1;
  const int64_t size = file->Size();
  file->Close();
  return size;
}

void CorrectFileTime(const std::string& path, uint32_t dosTime) {
  WriteMsg("Correcting file time...");
  if (IsLogFull()) LogLine("Correcting file time...", kLogPlain);
  platform::Env* env = platform::GetEnv();
  // As the DOS program opened the file for writing first: a file it could
  // not open (read-only, missing) keeps its time.
  std::unique_ptr<platform::File> file;
  if (env->Open(path, platform::OpenMode::kReadWrite, &file) == platform::kDosOk) {
    file->Close();
    env->SetFileTime(path, dosTime);
  }
  WriteColored("Ok\r\n", kColorBanner);
}
