/*
 * Runs one repair command from the command line to the restored console. ParseCommandLine fills
 * the options and Settings and leaves by an exception unless a known command was given. FettleMain
 * then reads the configuration, opens the log, takes the lock on the base and calls the command
 * through the table that also served to recognize its word. All commands share one TRepairRun,
 * which carries the options, the import file name and the section writer.
 */
#include "repair/fettle.h"

#include "base/base_lock.h"
#include "base/file_names.h"
#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/path.h"
#include "repair/bad_recover.h"
#include "repair/check_base.h"
#include "repair/dupe_update.h"
#include "repair/import.h"
#include "repair/purge.h"
#include "repair/repair_run.h"

namespace {

// Ties a command word to its code and to the function that performs it. A new command needs just a
// row in kCommands, besides its code and its usage line.
struct TCommand {
  const char* Word;
  int Code;
  void (*Run)(TRepairRun& run);
};

// The commands this build knows, by the exact word of the first parameter.
const TCommand kCommands[] = {
    {"CHECK", kCmdCheck, CheckMode},           {"PURGE", kCmdPurge, PurgeMode},
    {"REINDEX", kCmdReindex, ReindexMode},     {"IMPORT", kCmdImport, ImportMode},
    {"CHECKBAD", kCmdCheckBad, BadRecoverMode}, {"DB_UPDATE", kCmdDbUpdate, DupeBaseUpdateMode},
};

// Gives nullptr for a code without a row, kCmdNone among them.
const TCommand* FindCommand(int code) {
  for (const TCommand& c : kCommands)
    if (c.Code == code) return &c;
  return nullptr;
}

bool IsSwitch(const std::string& arg) { return arg.size() > 0 && platform::IsOptionArgument(arg); }

// Case matters here: "-H" matches and "-h" doesn't.
bool IsHelpSwitch(const std::string& arg) {
  return IsSwitch(arg) && arg.size() > 1 && (arg[1] == '?' || arg[1] == 'H');
}

void UsageLine(const char* label, const char* text, int color) {
  WriteColored(label, kColorNormal);
  WriteColored(std::string(text) + "\r\n", color);
}

}  // namespace

void ShowUsage() {
  // Asked for, the usage text is shown even under -Quiet.
  const uint8_t quiet = Settings.Quiet;
  Settings.Quiet = 0;
  WriteColored("\n\rSyntax: ", kColorNormal);
  WriteColored("FETTLE.EXE", kColorNotice);
  WriteColored(" <Command>", kColorInfo);
  WriteColored(" [<Options>]\r\n", kColorInfo);
  UsageLine(" CHECK        ", "Check UUE base for lost indexes & other errors.", kColorNotice);
  UsageLine("  -Check      ", "Check only mode, no changes.", kColorInfo);
  UsageLine(" CHECKBAD     ", "Try to recover bad or non-standard uue files.", kColorNotice);
  UsageLine(" REINDEX      ", "Full base reindexing. Old indexes will be lost.", kColorNotice);
  UsageLine(" PURGE        ", "Purge old incomplete UUE files.", kColorNotice);
  UsageLine(" IMPORT       ", "Import (scan) GoldEd output text file with UU-codes into UUE base.",
            kColorNotice);
  UsageLine("  <file>      ", "File to import.", kColorInfo);
  UsageLine(" DB_UPDATE    ", "Update dupebase with already existing decoded files.", kColorNotice);
  UsageLine("  -Copy,-Move ", "Scan all decoded files for dupes and copy(move) them to dupe path.",
            kColorInfo);
  WriteColored(" Common options:\r\n", kColorNormal);
  UsageLine("  -Quiet    ", "Be quiet", kColorInfo);
  UsageLine("  -NoColor  ", "B/W mode", kColorInfo);
  UsageLine("  -?,-h     ", "This help", kColorInfo);
  WriteColored("See the dox for more information...\r\n", kColorError);
  RestoreNormalAttr();
  Settings.Quiet = quiet;
}

// Works in a fixed order: switches, banner, command word, help, unknown command. An unknown switch
// therefore stops the run even when the command word is wrong too.
void ParseCommandLine(const std::vector<std::string>& args, TRepairOptions& options) {
  // Each row is bound to the variable it sets, so ApplyOptionWord changes options and Settings
  // directly.
  const TOptionWord kSwitches[] = {
      {"CHECK", SetTo(options.CheckOnly, true)}, {"MOVE", SetTo(options.CopyMove, 2)},
      {"COPY", SetTo(options.CopyMove, 1)},      {"NOCOLOR", SetTo(Settings.NoColor, 1)},
      {"QUIET", SetTo(Settings.Quiet, 1)},       {"NOCHECK", SetTo(Settings.NoCheck, 1)},
      {"DEBUG", SetTo(Settings.Debug, 1)},
  };
  // Starts behind the first argument, which is the command word. Arguments that are no switches,
  // such as the file for IMPORT, are passed over.
  for (size_t i = 1; i < args.size(); ++i) {
    if (!IsSwitch(args[i])) continue;
    const std::string a = UpperStr(args[i]);
    // Switches match by their beginning: "/CheckOnly" sets CHECK, while "-Q" is shorter than QUIET
    // and ends in Fatal. Help switches are let through for the loop further down.
    if (ApplyOptionWord(a, kSwitches) || (a.size() > 1 && (a[1] == '?' || a[1] == 'H'))) continue;
    ApplyColorChoice();
    Fatal("Unknown parameter: " + a);
  }
  // Written after the switches are read, so that -Quiet already applies to it.
  ShowProgramBanner(std::string(kFettleBanner) + " " + kMakerNotice);

  // Unlike switches, the command must match as a whole, in any case: "check" is known, "CHECKS" is
  // not.
  const std::string word = args.empty() ? "" : UpperStr(args[0]);
  options.Command = kCmdNone;
  for (const TCommand& c : kCommands)
    if (word == c.Word) options.Command = c.Code;

  // Only "?" or a capital H asks for help here; "-h" passed the switch
  // check above upper-cased.
  for (const std::string& arg : args) {
    // This loop includes the first argument and comes before the test for an unknown command, so
    // "-H" alone shows the usage text without an error line.
    if (IsHelpSwitch(arg)) {
      ShowUsage();
      throw FatalExit{255};
    }
  }
  if (options.Command == kCmdNone) {
    const std::string last = args.empty() ? "" : args.back();
    if (!last.empty()) WriteColored("\r\nUnknown command: " + last + "\r\n", kColorError);
    ShowUsage();
    throw FatalExit{255};
  }
}

void FettleMain(const std::vector<std::string>& args) {
  // Read before anything is written in colour, to be set again at the end.
  const int savedAttr = platform::ConsoleGetAttr();
  TRepairRun run;
  ParseCommandLine(args, run.options);
  run.importFile = args.size() > 1 ? args[1] : "";

  run.writer.ReceivedList.clear();
  // Must come before the log is opened and the base locked, as both use settings such as UuePath.
  ReadProgramConfig();

  // The repair tool opens its log on LOGFILE as it is given.
  StartProgramLog(std::string(kFettleLogTitle) + " " + kMakerNotice, "");
  DeviceList.clear();
  LoadDeviceNames(DeviceList);
  run.writer.Reset();

  // One run at a time on the base: scan and decode hold the same lock.
  std::unique_ptr<platform::File> baseLock = LockBase(Settings.UuePath);
  // FindCommand can't give nullptr here: ParseCommandLine throws when the command is kCmdNone, and
  // other codes come from the same table.
  FindCommand(run.options.Command)->Run(run);
  // Released as soon as the command is done; if the command throws, the unique_ptr lets go of the
  // lock.
  baseLock.reset();

  run.writer.ReceivedList.clear();
  CloseLog();
  WriteColored("\xFE Done.", kColorInfo);
  platform::ConsoleSetAttr(savedAttr);
  WriteMsg("\r\n");
  // Last, because the commands work with the lists read from the configuration.
  DisposeConfigLists();
}
