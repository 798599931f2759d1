/*
 * Runs one scan from command line to closing statistics. ScannerMain parses the options into a
 * TScanRun, reads the configuration, takes the base lock, clears leftovers and then walks either
 * the named packet mask or the configured directories. Both routes end in ScanPacketFiles, which
 * checks disk space and hands each packet to ScanPacket. The TScanRun carries options, totals,
 * writer and packet object through the calls, while settings, lists and the log are program-wide.
 * Start-up order matters: options, configuration, error flags, lock, recovery, then scanning.
 */
#include "scanner/scanner.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/base_lock.h"
#include "base/file_names.h"
#include "base/section_names.h"
#include "base/section_temp.h"
#include "base/section_writer.h"
#include "base/stored_msg.h"
#include "common/config.h"
#include "common/console.h"
#include "common/flags.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/console.h"
#include "platform/dir_trust.h"
#include "platform/env.h"
#include "platform/find.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/stream.h"
#include "scanner/packet.h"
#include "scanner/packet_new.h"
#include "scanner/scan_run.h"

namespace {

const char kRule79[] =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// 79 characters plus the terminating NUL; a miscounted row above stops the build.
static_assert(sizeof(kRule79) == 80);

std::string Num(int64_t v) { return std::to_string(v); }

// Help screen; written even when Quiet.
void ShowHelp() {
  // Quiet is put aside and restored, so the help shows even when -Quiet came with -?.
  uint8_t quiet = Settings.Quiet;
  Settings.Quiet = 0;
  WriteColored("\n\rSyntax: ", kColorNormal);
  WriteColored("SCAN.EXE [<PKT_Name>] [<Options>]\r\n", kColorNotice);
  WriteColored(" where:\r\n", kColorNormal);
  WriteColored("  PKT_Name  ", kColorInfo);
  WriteColored("Name of packet to scan\r\n", kColorNormal);
  WriteColored("\r\n options:\r\n", kColorNormal);
  static const char* const kLines[][2] = {
      {"  -Quiet    ", "Be quiet"},
      {"  -NoColor  ", "B/W mode"},
      {"  -NoCheck  ", "Don't check directories"},
      {"  -NoKludge ", "Don't add ^aRPID kludge"},
      {"  -?        ", "This help"},
  };
  for (const auto& line : kLines) {
    WriteColored(line[0], kColorInfo);
    WriteColored(std::string(line[1]) + "\r\n", kColorNormal);
  }
  WriteColored("\r\nSee the dox for more information...\r\n", kColorError);
  SetColor(kColorDefault);
  WriteMsg("\r\n");
  Settings.Quiet = quiet;
}

// "total bytes / elapsed / 1024 * 100" with one decimal.
std::string Speed(const TScanRun& run) {
  // Elapsed is in hundredths, hence the factor 100: 2048000 bytes in 500 hundredths give 4096 /
  // 1024 * 100 = 400.0. A zero time counts as one hundredth to keep the division finite.
  double elapsed = run.Elapsed == 0 ? 1 : run.Elapsed;
  return RealToText(static_cast<double>(run.TotalBytes) / elapsed / 1024.0 * 100.0, 1, 1);
}

void WriteStatistics(TScanRun& run) {
  // Without a scanned packet there are no figures worth showing, so nothing is printed.
  if (Settings.Quiet || run.TotalPackets == 0) return;
  SetColor(kColorStatistics);
  WriteMsg(std::string(kRule79) + "\r\n");
  if (run.Elapsed == 0) run.Elapsed = 1;
  WriteMsg("\xFE " + Num(run.TotalBytes) + " byte(s) of " + Num(run.TotalMessages) +
           " msg(s) in " + Num(run.TotalPackets) + " packet(s) on " +
           Num(static_cast<int64_t>(PktPathList.size())) + " dir(s) scanned, \r\n");
  std::string line = "\xFE " + RealToText(run.Elapsed / 100.0, 1, 1) + " sec., " + Speed(run) +
                     " kb/sec., ";
  if (run.TotalSections > 0)
    line += Num(run.TotalSections) + " uue section(s) found. ";
  else
    line += "No UUE section(s) found.";
  WriteMsg(line + "\r\n");
  WriteMsg(std::string(kRule79) + "\r\n");
  SetColor(kColorDefault);
}

// One line per completed index; the decoder reads the list, so each line
// names the index by its real host path.
void WriteReadyList(const TSortedStrings& received) {
  // With no list configured or nothing completed, an existing ready list is left untouched.
  if (Settings.ReadyList.empty() || received.empty()) return;
  std::string text;
  for (const std::string& name : received)
    text += platform::GetEnv()->HostPath(Settings.UuePath + name) + "\r\n";
  platform::WriteFileAtomic(Settings.ReadyList, text);  // a failure is not reported
}

void ScanDeviceInfo(const TScanRun& run) {
  WriteColored("\xFE Scanning device info... ", kColorNormal);
  // The list is program-wide, so it is emptied first and the count covers this load only.
  DeviceList.clear();
  LoadDeviceNames(DeviceList);
  WriteColored(Num(static_cast<int64_t>(DeviceList.size())), kColorInfo);
  WriteColored(" devices.\r\n", kColorNormal);
  if (IsLogFull()) LogLine("Devices: " + Num(static_cast<int64_t>(DeviceList.size())), kLogPlus);
  if (run.DrvNfo)
    for (const std::string& name : DeviceList) LogLine("DRV: " + name, kLogPlus);
}

}  // namespace

void ParseScannerOptions(const std::vector<std::string>& args, TScanRun& run) {
  // Each entry ties an upper-case word to the setting it changes; NODEV has no setter.
  const TOptionWord kOptions[] = {
      {"NOCOLOR", SetTo(Settings.NoColor, 1)}, {"QUIET", SetTo(Settings.Quiet, 1)},
      {"NOCHECK", SetTo(Settings.NoCheck, 1)}, {"DEBUG", SetTo(Settings.Debug, 1)},
      {"NOKLUDGE", SetTo(run.NoKludge, true)}, {"NODEV", nullptr},
      {"DRVNFO", SetTo(run.DrvNfo, true)},
  };
  bool help = false;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (!platform::IsOptionArgument(arg)) {
      // A path keeps the case it was written in: Linux names differ by case.
      std::string name = arg;
      // A path with no file part is taken as a directory and gets the mask *.PKT. If several paths
      // are given, the last one wins.
      if (FileNamePart(name).empty()) name = EnsureBackslash(name) + "*.PKT";
      run.PktName = name;
      continue;
    }
    std::string a = UpperStr(arg);
    // Known words are tried first, because the help test below accepts anything whose second
    // character is H. Its size check covers a lone dash.
    if (ApplyOptionWord(a, kOptions)) continue;
    if (a.size() > 1 && (a[1] == '?' || a[1] == 'H')) {
      help = true;
      continue;
    }
    Fatal("Unknown parameter: " + a);
  }
  // The banner waits until the whole line is parsed, so the output options already apply. Help
  // waits too, which means an unknown parameter ends the run even next to -?.
  ShowProgramBanner(std::string("* ") + kScannerBanner);
  if (help) {
    ShowHelp();
    throw FatalExit{255};
  }
}


uint32_t TimeOfDayHundredths() {
  platform::DateTime now = platform::GetEnv()->Now();
  // Runs from 0 at midnight to 8639999 at 23:59:59.99.
  return ((static_cast<uint32_t>(now.hour) * 60 + now.minute) * 60 + now.second) * 100 +
         now.hundredths;
}

uint32_t ElapsedHundredths(uint32_t start, uint32_t end) {
  int64_t span = static_cast<int64_t>(end) - start;
  // A negative span means midnight passed, so one day of hundredths is added: start 8639900 and
  // end 100 give -8639800 + 8640000 = 200. Only one midnight can be accounted for.
  if (span < 0) span += 8640000;
  return span == 0 ? 1 : static_cast<uint32_t>(span);
}

void ScanAllPacketDirs(TScanRun& run) {
  uint32_t start = TimeOfDayHundredths();
  for (const std::string& dir : PktPathList) ScanPacketDir(run, dir);
  run.Elapsed = ElapsedHundredths(start, TimeOfDayHundredths());
  LogLine(Speed(run) + " Kb/Sec.", kLogPlus);
}

void ScanPacketDir(TScanRun& run, const std::string& dir) {
  // ScanPacketFiles reads InPath for its free-space test and messages, so it must be set before
  // the masks are walked.
  run.InPath = dir;
  CheckPath(run.InPath);
  for (const std::string& ext : PktExtensionsList) ScanPacketFiles(run, run.InPath + "*." + ext);
}

int64_t DiskFreeOfPath(const std::string& path) {
  return platform::GetEnv()->DiskFree(platform::ExpandPath(path));
}

bool HasSpaceFor(int64_t freeIn, int64_t freeOut, uint64_t fileSize) {
  int64_t inK = freeIn / 1024, outK = freeOut / 1024;
  // The packet needs 1.6 times its size in whole kilobytes: 1048576 bytes are 1024 K, which makes
  // 1638 K, and both sides must have more than that. Whatever the packet's size, each side needs
  // at least 200 K, so the -1 of a missing path is refused as well.
  auto need = static_cast<int64_t>(std::llround(static_cast<double>(fileSize / 1024) * 1.6));
  return !(inK < 200 || outK < 200 || need >= inK || need >= outK);
}

void ScanPacketFiles(TScanRun& run, const std::string& mask) {
  SetColor(kColorNormal);
  int count = 0;
  if (IsLogFull()) {
    LogLine("In  path: " + run.InPath, kLogPlus);
    LogLine("Out path: " + Settings.UuePath, kLogPlus);
  }
  WriteMsg("\xFE Scanning " + run.InPath + FileNamePart(mask) + "...\r\n");
  LogLine("Scanning " + mask + "...", kLogPlus);

  const std::string dir = EnsureBackslash(DirPart(mask));
  platform::DirSearch search;
  // Any nonzero result ends the walk, whether the matches ran out or the search failed.
  for (int err = search.First(mask, platform::kAttrArchive); err == 0; err = search.Next()) {
    const platform::FindEntry& entry = search.Entry();
    if (entry.name.compare(0, 2, "PK") == 0) continue;  // our own repacked packets
    // Space is measured again before each packet, since scanning may itself use it up.
    if (!HasSpaceFor(DiskFreeOfPath(run.InPath), DiskFreeOfPath(Settings.UuePath),
                     entry.size)) {
      LogLine(dir + entry.realName + ", " + Num(static_cast<int64_t>(entry.size / 1024)) +
                  "k ignored due to out of free disk space!",
              kLogDollar);
      WriteColored("Out of disk space!\r\n", kColorError);
      // ScannerMain refuses to start while this flag exists. The break ends only the current mask;
      // a directory walk goes on to the next one and tests again.
      CreateFlag("_SPACE_.VLD");
      break;
    }
    ScanPacket(dir + entry.realName, run);
    ++run.TotalPackets;
    ++count;
  }

  if (count > 0) {
    // These are totals of the run so far, not of this mask; count only tells whether this mask
    // scanned anything.
    LogLine(platform::Format("%db, %d msg(s), %d packets, %d UUE",
                             {run.TotalBytes, run.TotalMessages,
                              run.TotalPackets, run.TotalSections}),
            kLogDash);
    if (run.TotalTwits > 0) LogLine("Twit(s) repacked: " + Num(run.TotalTwits), kLogDash);
  } else {
    if (IsLogFull()) LogLine(mask + " file(s) not found!", kLogDollar);
    WriteColored(mask + " file(s) not found!\r\n", kColorError);
  }
}




void ScannerMain(const std::vector<std::string>& args) {
  const int savedAttr = platform::ConsoleGetAttr();
  Settings.ReadyList.clear();

  // The run, with the packet object and its text buffer; a fatal error
  // unwinds through this guard, which gives the buffer back.
  struct RunGuard {
    TScanRun run;
    // The destructor body runs before the members are destroyed, so Writer still exists when
    // Packet gives back the buffer borrowed from it. Option parsing can throw before Init, so Done
    // must also cope with a packet that was never initialised.
    ~RunGuard() { run.Packet.Done(); }
  } guard;
  TScanRun& run = guard.run;
  ParseScannerOptions(args, run);
  TSectionWriter& writer = run.Writer;
  run.Packet.Init(writer, kMsgTextSize);
  ResetMsgIdSerial();
  writer.ReceivedList.clear();

  ReadProgramConfig();
  // Defaults for what the configuration left empty. BadPath may thus equal UuePath, which is why
  // the clean-up below compares the two before sweeping the second.
  if (PktExtensionsList.empty()) PktExtensionsList.Insert("PKT");
  if (Settings.BadPath.empty()) Settings.BadPath = Settings.UuePath;

  StartProgramLog(kScannerBanner, "* Scanner mode *");

  // Tested before the lock is taken or any leftover removed, so a refused start leaves the base as
  // it was.
  if (FlagExists("_SPACE_.VLD") || FlagExists("_FAIL_.VLD")) {
    LogLine("Can't start program until error flag active!", kLogError);
    Fatal("Error flag active!");
  }

  // One run per base; what a killed run left is removed under the lock.
  std::unique_ptr<platform::File> baseLock = LockBase(Settings.UuePath);
  // Recovery comes before the listing, so the names read next reflect the base after it.
  if (baseLock) RecoverSectionJournal(Settings.UuePath + kBaseLockName, *baseLock);
  // One read of the base, which may hold tens of thousands of files, serves
  // the stale-temporary check, the names of the base and the directory cache.
  std::vector<platform::DirName> baseListing;
  const bool listed =
      platform::ListDirNamesCaching(Settings.UuePath, &baseListing) == platform::kDosOk;
  RemoveStaleSectionTemps(Settings.UuePath, listed ? &baseListing : nullptr);
  if (!platform::SamePath(Settings.BadPath, Settings.UuePath))
    RemoveStaleSectionTemps(Settings.BadPath);
  // Only directories this run will scan are swept; a bare file name has no directory part and
  // sweeps none.
  if (!run.PktName.empty()) {
    if (!DirPart(run.PktName).empty()) RemoveStalePacketTemps(DirPart(run.PktName));
  } else {
    for (const std::string& dir : PktPathList) RemoveStalePacketTemps(dir);
  }
  // Under the lock no program of ours writes the base (decode and Fettle
  // wait for the whole run, Glimmer before each change it makes): each
  // index is written once per packet, names are chosen from the listing
  // read once, and the lock file journals the section files no index names
  // yet.
  writer.HoldIndexWrites(true, baseLock.get());
  // The listing stays true only while the lock keeps other writers out, so without the lock it is
  // not used.
  if (listed && baseLock) writer.Names.UseBaseListing(baseListing);

  ScanDeviceInfo(run);

  // A mask from the command line replaces the whole walk: neither PKT_PATH nor PKT_EXTENSIONS is
  // consulted.
  if (!run.PktName.empty()) {
    run.InPath = EnsureBackslash(DirPart(run.PktName));
    ScanPacketFiles(run, run.PktName);
  } else {
    ScanAllPacketDirs(run);
  }

  // The writer was given a plain pointer to the lock, and it outlives baseLock, which was declared
  // later; holding therefore ends here, before the lock goes.
  writer.HoldIndexWrites(false);
  WriteReadyList(writer.ReceivedList);
  WriteStatistics(run);

  WriteColored("\xFE Done.\r\n", kColorNormal);
  platform::ConsoleSetAttr(savedAttr);
  WriteMsg("\r\n");

  // Cleared only after the ready list is written and the statistics have counted PktPathList.
  writer.ReceivedList.clear();
  DisposeConfigLists();
  CloseLog();
}
