#include "decoder/decoder.h"

#include "base/base_lock.h"
#include "base/dupe_base.h"
#include "base/queue_file.h"
#include "decoder/archivers.h"
#include "decoder/base_walk.h"
#include "decoder/erasure_batch.h"
#include "decoder/external_decoder.h"
#include "decoder/last_decoded.h"
#include "decoder/process_list.h"
#include "decoder/report.h"
#include "decoder/tic.h"

#include <cstdlib>
#include <memory>
#include <random>

#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/console.h"
#include "platform/dir_trust.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/private_dir.h"
#include "platform/process.h"

namespace {

// Help: a label in colour 11, its text in colour 3; written even when Quiet.
void ShowHelp() {
  uint8_t quiet = Settings.Quiet;
  Settings.Quiet = 0;
  auto line = [](const char* label, const char* text) {
    WriteColored(label, kColorInfo);
    WriteColored(std::string(text) + "\r\n", kColorNormal);
  };
  WriteColored("\n\rSyntax: ", kColorNormal);
  WriteColored("DECODE.EXE /RUN [<IndexName>] [<Options>]\r\n", kColorNotice);
  WriteColored(" where:\r\n", kColorNormal);
  line(" IndexName      ", "Name of info file to decode");
  line(" -C             ", "Don't check & update dupebase");
  line(" -A<Area>       ", "Decode only files from this <area>");
  line(" -F<WildCard>   ", "Decode only <wildcard> matched files");
  line(" -L<FileName>   ", "<FileName> is a list of indexes to decode");
  line(" -D<Path>       ", "<Path> - path to new destination directory");
  WriteColored("\r\n options:\r\n", kColorNormal);
  line(" -Quiet     ", "Be quiet");
  line(" -NoColor   ", "B/W mode");
  line(" -NoCheck   ", "Don't check directories on start");
  line(" -Sort      ", "Sort files by areatag before decoding");
  line(" -?, -H     ", "This help");
  WriteColored("\r\nSee the dox for more information...", kColorError);
  SetColor(kColorChild);
  WriteMsg("\r\n");
  Settings.Quiet = quiet;
}

// The value of -F, -A, -L, -D, -B: from the third character on, trimmed.
std::string OptionValue(const std::string& arg) {
  return arg.size() > 2 ? TrimBlanks(arg.substr(2)) : std::string();
}

}  // namespace

TDecoderCommandLine ParseDecoderOptions(const std::vector<std::string>& args,
                                        TDecoderOptions& o) {
  TDecoderCommandLine c;
  // Built per call: the words set fields of this run's options.
  const TOptionWord words[] = {
      {"DEBUG", SetTo(Settings.Debug, 1)},     {"DRVNFO", nullptr},
      {"NOCOLOR", SetTo(Settings.NoColor, 1)}, {"QUIET", SetTo(Settings.Quiet, 1)},
      {"NOCHECK", SetTo(Settings.NoCheck, 1)}, {"SORT", SetTo(o.Sorted, true)},
      {"RUN", SetTo(c.Run, true)},
  };
  const TOptionWord switches[] = {
      {"$E+", SetTo(o.SwitchE, 1)}, {"$E-", SetTo(o.SwitchE, 2)}, {"$F+", SetTo(o.SwitchF, 1)},
      {"$F-", SetTo(o.SwitchF, 2)}, {"$U+", SetTo(o.SwitchU, 1)}, {"$U-", SetTo(o.SwitchU, 2)},
      {"$D+", SetTo(c.SwitchD, 1)}, {"$D-", SetTo(c.SwitchD, 2)}, {"$I+", SetTo(o.SwitchI, 1)},
      {"$I-", SetTo(o.SwitchI, 2)},
  };
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (!platform::IsOptionArgument(arg)) {
      // A name keeps its case, and its whole length: it names a file.
      c.IndexName = arg;
      continue;
    }
    const std::string a = UpperStr(arg);
    // Words first: a longer word that begins with one counts as it.
    if (ApplyOptionWord(a, words)) continue;
    switch (a.size() > 1 ? a[1] : '\0') {
      case 'F': o.FileMask = OptionValue(a); continue;
      case 'A': o.AreaMask = OptionValue(a); continue;
      case 'B': c.BName = Cut(OptionValue(a), 12); continue;
      case 'L': c.ListFile = OptionValue(arg); continue;
      case 'C': o.NoDupeCheck = true; continue;
      case 'D': {
        std::string dir = OptionValue(arg);
        o.DestOverride = dir.empty() ? ".\\" : EnsureBackslash(dir);
        // The configuration isn't read yet, so CREATEDIRS can't help here.
        CheckPath(o.DestOverride);
        continue;
      }
      default: break;
    }
    if (ApplyOptionWord(a, switches)) continue;
    if (a.size() > 1 && (a[1] == '?' || a[1] == 'H')) {
      c.Run = false;
      continue;
    }
    Fatal("Unknown parameter: " + a);
  }
  ShowProgramBanner(std::string("* ") + kDecoderBanner);
  if (!c.Run) {
    ShowHelp();
    throw FatalExit{255};
  }
  return c;
}

std::string RunErrorText(int code) {
  static const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {1, "Invalid function number"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {6, "Invalid file handle"},
      {12, "Invalid file access code"},
      {15, "Invalid drive number"},
      {16, "Cannot remove current directory"},
      {17, "Cannot rename across drives"},
      {18, "No more files"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {102, "File not assigned"},
      {103, "File not open"},
      {104, "File not open for input"},
      {105, "File not open for output"},
      {106, "Invalid numeric format"},
      {150, "Disk is write-protected"},
      {151, "Bad drive request struct length"},
      {152, "Drive not ready"},
      {154, "CRC error in data"},
      {156, "Disk seek error"},
      {157, "Unknown media type"},
      {158, "Sector Not Found"},
      {159, "Printer out of paper"},
      {160, "Device write fault"},
      {161, "Device read fault"},
      {162, "Hardware failure"},
      {200, "Division by zero"},
      {201, "Range check error"},
      {202, "Stack overflow error"},
      {203, "Heap overflow error"},
      {204, "Invalid pointer operation"},
      {205, "Floating point overflow"},
      {206, "Floating point underflow"},
      {207, "Invalid floating point operation"},
      {208, "Overlay manager not installed"},
      {209, "Overlay file read error"},
      {210, "Object not initialized"},
      {211, "Call to abstract method"},
      {212, "Stream registration error"},
      {213, "Collection index out of range"},
      {214, "Collection overflow error"},
      {215, "Arithmetic overflow error"},
      {216, "General Protection fault"},
  };
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  return "";
}

std::string DecoderErrorLine(int code, uint32_t address) {
  return platform::Format("VELDRIM: %s at %08x",
                          {RunErrorText(code), static_cast<unsigned long long>(address)});
}

void InstallDecoderErrorExitProc() { SetRuntimeErrorText(&DecoderErrorLine); }

void DecoderErrorExitProc(int code, uint32_t address) {
  InstallDecoderErrorExitProc();
  ErrorExitProc(code, address);
}

std::string ChooseTempPath() {
  if (!Settings.TempPath.empty()) return Settings.TempPath;
  for (const char* var : {"TEMP", "TMP", "TMPDIR"}) {
    std::string value = platform::GetEnv()->GetVar(var);
    if (!value.empty()) return EnsureBackslash(value);
  }
  return "";
}

std::string PrivateTempDir::Enter(const std::string& tempPath) {
  if (!platform::IsSharedDirectory(tempPath)) return tempPath;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string dir = EnsureBackslash(tempPath) +
                      platform::Format("veldrim.%08x", {static_cast<unsigned long long>(random())});
    int err = platform::MakePrivateDir(dir);
    if (err == platform::kDosOk) {
      dir_ = EnsureBackslash(dir);
      return dir_;
    }
    if (err != platform::kDosFileExists) break;
  }
  Fatal("Can't create temporary directory in " + tempPath);
}

void PrivateTempDir::Remove() {
  if (dir_.empty()) return;
  platform::RemoveTree(dir_);
  dir_.clear();
}

namespace {

// Two settings name the same directory: the same existing directory, or,
// where one doesn't exist (yet), the same expanded spelling.
bool SameDir(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (platform::SamePath(a, b)) return true;
  return UpperStr(EnsureBackslash(platform::ExpandPath(a))) ==
         UpperStr(EnsureBackslash(platform::ExpandPath(b)));
}

// A file name without a directory part lives in the program directory.
void InProgramDir(std::string& name) {
  if (!name.empty() && DirPart(name).empty())
    name = EnsureBackslash(platform::GetEnv()->ProgramDir()) + name;
}

}  // namespace

void CheckDecoderSettings() {
  Settings.TempPath = ChooseTempPath();
  if (Settings.TempPath.empty())
    Fatal("You must define %TEMP% environment var. or TEMP_PATH config keyword!");
  if (Settings.ResultPath.empty()) Fatal("Result path cannot be empty!");
  if (Settings.DecoderParams.empty()) Fatal("You must define DecoderParams!");
  // Bare names of these files are the program directory's.
  InProgramDir(Settings.CompressFile);
  InProgramDir(Settings.TicTemplate);
  InProgramDir(Settings.HatchTemplate);
  // The decoder never writes there, but the sysop meant another place.
  if (Settings.BadPath.empty() || SameDir(Settings.BadPath, Settings.ResultPath))
    Fatal("Bad path incorrect! Redefine it! ('" + Settings.BadPath + "')");
  if (Settings.TicMode != 0 && Settings.TicAddress.empty())
    Fatal("You must define \"TicAddress\" keyword!");
  // A TIC that can't be written must stop the run before any file moves.
  CheckTicTemplate();
}

namespace {

// The statistics block's rules: 79 characters C4h.
const std::string kRule79(79, '\xC4');

std::string Num(uint32_t v) { return std::to_string(v); }

// The decoder's own test hook: VELDRIM_TEST_RUNERROR=N raises run-time
// error N once the first index mask has been walked.
int TestRunError() {
  std::string value = platform::GetEnv()->GetVar("VELDRIM_TEST_RUNERROR");
  return value.empty() ? 0 : std::atoi(value.c_str());
}

// One SearchBase over the directory of an index path or mask.
void WalkIndexPath(TDecoderRun& run, const std::string& path) {
  Settings.UuePath = EnsureBackslash(DirPart(platform::ExpandPath(path)));
  SearchBase(run, FileNamePart(path));
  if (int error = TestRunError()) throw RuntimeError{error};
}

void WalkListFile(TDecoderRun& run, const std::string& listFile) {
  platform::TextReader list;
  if (list.Open(listFile) != platform::kDosOk) return;  // no indexes
  std::string line;
  // Lines are held whole: a Linux path may well pass 128 characters.
  while (list.ReadLine(&line, 65535)) {
    std::string name = TrimBlanks(line);
    if (name.empty()) continue;
    if (DirPart(name).empty()) name = Settings.UuePath + name;
    WalkIndexPath(run, name);
  }
}

}  // namespace

void WriteDecoderStatistics(const TDecoderCounters& c) {
  if (!Settings.Quiet) {
    SetColor(kColorStatistics);
    WriteMsg(kRule79 + "\r\n");
    WriteMsg("Scnd: " + Num(c.Scanned) + ", Ok: " + Num(c.Decoded) + ", Bad: " + Num(c.Bad) +
             ", Inc: " + Num(c.Incomplete) + ", Inv: " + Num(c.Invalid) + ", TIC(s): " +
             Num(c.Tics) + ", Redir: " + Num(c.Redirected) + ", DiZ: " + Num(c.Diz) + "\r\n");
    WriteMsg(kRule79 + "\r\n");
  }
  LogLine("Scanned: " + Num(c.Scanned) + ", Decoded: " + Num(c.Decoded) + ", Bad: " + Num(c.Bad) +
              ", Incomp: " + Num(c.Incomplete) + ", Invalid: " + Num(c.Invalid),
          kLogEquals);
  LogLine("TIC(s): " + Num(c.Tics) + ", Redir: " + Num(c.Redirected) + ", DiZ: " + Num(c.Diz),
          kLogEquals);
}

void DecoderMain(const std::vector<std::string>& args) {
  const int savedAttr = platform::ConsoleGetAttr();
  InstallDecoderErrorExitProc();
  // Its dupe base and report are RunGuard's below; nothing reads them once
  // the guard has ended.
  TDecoderRun decoderRun;
  const TDecoderCommandLine commandLine = ParseDecoderOptions(args, decoderRun.Options);

  ReadProgramConfig();
  SetQueueDir(Settings.CopyDescriptionPath);

  // Whatever ends the run, these go in the reverse order: the report gets
  // its end, the dupe base is closed, the private temporary directory is
  // given back (the archiver and process lists go with the run).
  struct RunGuard {
    PrivateTempDir temp;
    std::unique_ptr<TReport> report;
    TDupeBase dupes;
    ~RunGuard() {
      if (report) report->Finish();
      report.reset();
      dupes.Done();
    }
  } run;

  CheckDecoderSettings();
  if (!Settings.ProcessFile.empty()) decoderRun.Processes = ReadProcessFile(Settings.ProcessFile);
  decoderRun.Archivers = ReadCompressList();
  TDecoderPaths& decoders = decoderRun.Decoders;
  decoders.Decoder = platform::FindProgram(Settings.DecoderName);
  if (decoders.Decoder.empty()) Fatal("External decoder '" + Settings.DecoderName + "' not found!");
  if (!Settings.AltDecoderName.empty()) {
    decoders.Alt = platform::FindProgram(Settings.AltDecoderName);
    if (decoders.Alt.empty())
      Fatal("External decoder '" + Settings.AltDecoderName + "' not found!");
  }
  if (SameDir(Settings.CopyDescriptionPath, Settings.ResultPath))
    Fatal("Description and Result pathes can't be the same!");

  StartProgramLog(kDecoderBanner, "* Decoder mode *");

  if (Settings.PostStat != 0) {
    if (Settings.PostStatPath.empty()) Fatal("You must define netmail area!");
    if (Settings.PostStatAddress.empty()) Fatal("You must define your address!");
  }
  if (Settings.DupeCheck != 0 /* NO */ && Settings.DupePath.empty()) Fatal("You must define dupe path!");
  // One run at a time on the base: scan and Fettle hold the same lock.
  std::unique_ptr<platform::File> baseLock = LockBase(Settings.UuePath);
  // Under the lock only this run changes the base: its listing is believed
  // without a stat of the directory per look-up, and the erasures going on
  // beside the walk don't make every look-up list it again.
  const platform::TrustedDirectory trustedBase(Settings.UuePath);
  // A shared temporary directory is left for one of our own before any
  // file is written into it.
  Settings.TempPath = run.temp.Enter(Settings.TempPath);
  // What a killed run left under the temporary names of its report and its
  // TICs goes before this run writes new ones there.
  if (Settings.PostStat != 0) RemoveStaleReportTemps(Settings.PostStatPath);
  if (!Settings.TicPath.empty()) RemoveStaleTicTemps(decoderRun.Tic, Settings.TicPath);
  run.report = MakeReport(Settings);
  decoderRun.Report = run.report.get();
  run.dupes.Init();
  decoderRun.Dupes = &run.dupes;
  if (decoderRun.Options.SwitchE == kSwitchPlus) Settings.EraseAfterDecoding = 1;
  if (decoderRun.Options.SwitchE == kSwitchMinus) Settings.EraseAfterDecoding = 0;

  // One batch of erasures over every walk, so that a list naming one index
  // a line syncs in batches too; it ends before the statistics, or while a
  // fatal or run-time error unwinds.
  TErasureBatch erasures;
  if (!commandLine.IndexName.empty()) {
    WalkIndexPath(decoderRun, commandLine.IndexName);
  } else if (!commandLine.ListFile.empty()) {
    WalkListFile(decoderRun, commandLine.ListFile);
  } else {
    SearchBase(decoderRun, "*.J*");
    if (int error = TestRunError()) throw RuntimeError{error};
  }
  erasures.End();

  decoderRun.Dupes = nullptr;
  run.dupes.Done();
  if (!decoderRun.LastDecoded.empty() && !Settings.LastDecodedList.empty())
    WriteLastDecodedList(decoderRun.LastDecoded);
  WriteDecoderStatistics(decoderRun.Counters);
  decoderRun.Report = nullptr;
  if (run.report) run.report->Finish();
  run.report.reset();

  SetColor(kColorNormal);
  WriteMsg("\xFE Done.");
  platform::ConsoleSetAttr(savedAttr);
  WriteMsg("\r\n");
  DisposeConfigLists();
  CloseLog();
  decoderRun.Processes.reset();
  run.temp.Remove();
}
