// The command line of Fettle in-process: switches by prefix, the command
// word, help and unknown words.
#include "repair/fettle.h"

#include "repair/repair_test_fixture.h"

namespace {

TEST_F(RepairTest, CommandLineSwitchesAndCommands) {
  const struct {
    std::vector<std::string> args;
    // kCmdNone marks a case that must stop; its other fields aren't looked at.
    int command;
    bool checkOnly;
    int copyMove;
    bool quiet;
  } kCases[] = {
      {{"check"}, kCmdCheck, false, 0, false},
      {{"CHECK", "-check"}, kCmdCheck, true, 0, false},
      {{"REINDEX", "/CheckOnly"}, kCmdReindex, true, 0, false},
      {{"Purge", "-Q"}, kCmdNone, false, 0, false},  // "-Q" is no switch: see below
      {{"PURGE", "-QUIETLY", "-move"}, kCmdPurge, false, 2, true},
      {{"PURGE", "-Copy", "-Check"}, kCmdPurge, true, 1, false},
      {{"PURGE", "-h"}, kCmdPurge, false, 0, false},
  };
  for (const auto& c : kCases) {
    // Labels a failure with the last argument, so every case needs at least one.
    SCOPED_TRACE(c.args.back());
    TRepairOptions options;
    // Settings is shared by all cases and -Quiet can only switch it on. Without the reset, the
    // cases behind "-QUIETLY" would still find it set.
    Settings.Quiet = 0;
    const bool stopped = Stopped([&] { ParseCommandLine(c.args, options); });
    if (c.command == kCmdNone) {
      EXPECT_TRUE(stopped);
      continue;
    }
    EXPECT_FALSE(stopped);
    EXPECT_EQ(options.Command, c.command);
    EXPECT_EQ(options.CheckOnly, c.checkOnly);
    EXPECT_EQ(options.CopyMove, c.copyMove);
    EXPECT_EQ(Settings.Quiet != 0, c.quiet);
  }
}

TEST_F(RepairTest, HelpAndUnknownWordsStopWith255) {
  const struct {
    std::vector<std::string> args;
    const char* text;
  } kCases[] = {
      {{}, "Syntax: "},
      {{"CHECK", "-?"}, "Syntax: "},
      {{"-H"}, "Syntax: "},
      {{"CHECKS"}, "Unknown command: CHECKS\r\n"},
      {{"CHECK", "-Zap"}, "! Error: Unknown parameter: -ZAP\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, or the "Syntax: " of an earlier one would satisfy the search.
    env_.out.clear();
    env_.err.clear();
    int code = 0;
    TRepairOptions options;
    // Caught here rather than through Stopped, because the exit code matters: usage and unknown
    // switch must both end with 255.
    try {
      ParseCommandLine(c.args, options);
    } catch (const FatalExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 255);
    // The usage on the console, a fatal error on standard error.
    const std::string& shown = c.text[0] == '!' ? env_.err : env_.out;
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
  }
}

}  // namespace
