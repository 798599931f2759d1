/*
 * Exercises the scanner's option parser, its free-space test and its clock arithmetic in the
 * testkit environment, which captures the console and lets a test set the disk and the clock.
 * ParseScannerOptions answers through the global Settings, through the TScanRun it is given and,
 * for help or an unknown option, by throwing FatalExit. Settings and the captured output outlive a
 * single call, so tests that repeat such calls clear them in between.
 */
#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/fault_env.h"
#include "scanner/scan_run.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

using ScannerMainTest = testkit::ProgramTest;

TEST_F(ScannerMainTest, OptionsAreMatchedByPrefixAndCase) {
  struct Case {
    std::vector<std::string> args;
    bool quiet, noColor, noCheck, noKludge, drvNfo;
  } cases[] = {
      {{"-quiet"}, true, false, false, false, false},
      {{"/QUIETNESS"}, true, false, false, false, false},
      {{"-NoColor", "-nocheck"}, false, true, true, false, false},
      {{"-NoKludge", "/DrvNfo", "-NODEV", "-Debug"}, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    // Settings is global: without this reset, Quiet from the first rows would still be set in the
    // -NoColor row, which expects it off.
    Settings = TSettings{};
    TScanRun run;
    ParseScannerOptions(c.args, run);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Settings.Quiet, c.quiet);
    EXPECT_EQ(Settings.NoColor, c.noColor);
    EXPECT_EQ(Settings.NoCheck, c.noCheck);
    EXPECT_EQ(run.NoKludge, c.noKludge);
    EXPECT_EQ(run.DrvNfo, c.drvNfo);
    EXPECT_TRUE(run.PktName.empty());
  }
}

// A trailing separator marks a directory and brings in *.PKT, while C:\IN without one stays as it
// is. The absolute Linux path begins with the same slash as an option and must still be read as a
// name.
TEST_F(ScannerMainTest, PacketNameOrDirectoryFromTheCommandLine) {
  testkit::TempDir dir;
  struct Case {
    std::string arg, pktName;
  } cases[] = {
      {"C:\\IN\\", "C:\\IN\\*.PKT"},
      {"C:\\IN", "C:\\IN"},
      {"in/", "in/*.PKT"},
      {"Mixed.pkt", "Mixed.pkt"},  // a Linux name keeps its case
      {dir.path(), dir.path() + "*.PKT"},  // an existing absolute directory
  };
  for (const Case& c : cases) {
    TScanRun run;
    ParseScannerOptions({c.arg}, run);
    EXPECT_EQ(run.PktName, c.pktName) << c.arg;
  }
  TScanRun run;
  ParseScannerOptions({"first.pkt", "second.pkt"}, run);
  EXPECT_EQ(run.PktName, "second.pkt");
}

// Prefix matching runs one way: an argument may be longer than the option's name, as /QUIETNESS
// is, but not shorter, so -q is unknown.
TEST_F(ScannerMainTest, UnknownOptionIsFatalBeforeTheBanner) {
  TScanRun run;
  EXPECT_THROW(ParseScannerOptions({"-q"}, run), FatalExit);
  EXPECT_NE(env_.err.find("! Error: Unknown parameter: -Q"), std::string::npos) << env_.err;
  EXPECT_EQ(env_.out.find("VELDRIM"), std::string::npos);
}

TEST_F(ScannerMainTest, HelpFollowsTheBannerAndEndsWith255EvenWhenQuiet) {
  for (const char* arg : {"-?", "-h", "/Help"}) {
    env_.out.clear();
    Settings = TSettings{};
    TScanRun run;
    try {
      ParseScannerOptions({arg}, run);
      ADD_FAILURE() << arg << " did not end the program";
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 255);
    }
    size_t banner = env_.out.find("* VELDRIM/DPMI v1.5 Scanner part.\r\n");
    size_t syntax = env_.out.find("\n\rSyntax: SCAN.EXE [<PKT_Name>] [<Options>]\r\n");
    ASSERT_NE(banner, std::string::npos) << arg;
    ASSERT_NE(syntax, std::string::npos) << arg;
    EXPECT_LT(banner, syntax);
    EXPECT_NE(env_.out.find("  -NoKludge Don't add ^aRPID kludge\r\n"), std::string::npos);
  }
  env_.out.clear();
  Settings = TSettings{};
  TScanRun run;
  // -Quiet stands first, so it is already in force when -? is reached.
  EXPECT_THROW(ParseScannerOptions({"-Quiet", "-?"}, run), FatalExit);
  EXPECT_EQ(env_.out.find("VELDRIM"), std::string::npos);  // no banner when quiet
  EXPECT_NE(env_.out.find("Syntax: "), std::string::npos);  // but the help
}

// A 300 KB packet needs 300 * 1.6 = 480 KB, and more than that must be free: 480 fails, 481
// passes. The 200 KB floor itself is enough, as the 1 KB packet shows.
TEST_F(ScannerMainTest, FreeSpaceNeedsOnePointSixTimesThePacketOnBothSides) {
  const int64_t K = 1024;
  struct Case {
    int64_t freeIn, freeOut;
    uint64_t size;
    bool ok;
  } cases[] = {
      {481 * K, 481 * K, 300 * K, true},
      {480 * K, 481 * K, 300 * K, false},  // Need >= FreeIn
      {481 * K, 480 * K, 300 * K, false},
      {200 * K, 200 * K, 1 * K, true},
      {199 * K, 10000 * K, 0, false},  // never below 200 KB
      {-1, 10000 * K, 0, false},       // no such drive
      {8LL << 40, 8LL << 40, 100u << 20, true},  // figures past 32 bits
      {8LL << 40, 150LL << 20, 100u << 20, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasSpaceFor(c.freeIn, c.freeOut, c.size), c.ok)
        << c.freeIn << " " << c.freeOut << " " << c.size;
}

TEST_F(ScannerMainTest, DiskFreeIsSixtyFourBit) {
  env_.SetDiskFree(5'000'000'000LL);
  EXPECT_EQ(DiskFreeOfPath("."), 5'000'000'000LL);
}

TEST_F(ScannerMainTest, ElapsedTimePassesMidnight) {
  // This is 8,639,950, 50 hundredths short of a full day of 8,640,000; with the 50 after midnight
  // the elapsed time is 100.
  const uint32_t before = ((23 * 60 + 59) * 60 + 59) * 100 + 50;
  EXPECT_EQ(ElapsedHundredths(before, 50), 100u);
  // Equal readings count as 1, not 0.
  EXPECT_EQ(ElapsedHundredths(1000, 1000), 1u);
  EXPECT_EQ(ElapsedHundredths(1000, 1250), 250u);
  platform::DateTime now;
  now.hour = 23, now.minute = 59, now.second = 59, now.hundredths = 50;
  env_.SetClock(now);
  EXPECT_EQ(TimeOfDayHundredths(), before);
}

}  // namespace
