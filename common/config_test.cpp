/*
 * Feeds small configuration files to ReadConfig and checks what it leaves in Settings, the keyword
 * lists and the console text. The fixture puts a capturing environment in place and makes a
 * temporary directory current, so a test writes its files there, reads them by bare name and then
 * looks at the shared globals. A read adds to those globals and doesn't clear them, so tests that
 * read several configurations reset Settings or the lists in between. Errors arrive as FatalExit
 * exceptions, which ReadFatal turns back into the printed text for comparison.
 */
#include "common/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

using testkit::CaptureEnv;

// Ends every line with CR LF, the last one too, so an empty string in the list becomes a blank
// line in the file.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Copies in the list's own order, so expected values must be written sorted and without
// duplicates, not in the order of the configuration.
std::vector<std::string> Items(const TSortedStrings& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

// Owns the directory, the environment and the way back to the previous state. The globals it
// touches outlive a test, so what SetUp changes has to be undone in TearDown.
class ConfigTest : public ::testing::Test {
 protected:
  // Colour is switched off both in Settings and in the console, because the tests compare output
  // byte for byte and an escape sequence would break the match.
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    platform::ConsoleEnableColor(false);
    CreateConfigLists();
    previous_ = platform::SetEnv(&env_);
    // Must be asked before ChangeDir below, or TearDown would return to the temporary directory,
    // which is about to go away.
    oldDir_ = env_.CurrentDir();
    // Included and list files are found relative to the current directory.
    ASSERT_EQ(env_.ChangeDir(dir_.path()), 0);
  }
  // Runs before the members are destroyed: the process has to leave dir_ while it still exists,
  // and env_ must no longer be the installed environment when its lifetime ends.
  void TearDown() override {
    env_.ChangeDir(oldDir_);
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }

  // The name is joined to dir_, not to the current directory; subdirectories in it, such as etc,
  // have to exist already.
  void Write(const std::string& name, const std::string& text) {
    testkit::WriteFile(dir_ / name, text);
  }
  // Writes VELDRIM.CFG and reads it.
  void Read(const std::string& text) {
    // Overwrites the file of an earlier call. A fatal error isn't caught here, so it leaves as an
    // exception and fails the calling test.
    Write("VELDRIM.CFG", text);
    ReadConfig("VELDRIM.CFG");
  }
  // Reads a configuration that must end in Fatal; returns what it printed,
  // the console's text and then standard error's.
  std::string ReadFatal(const std::string& text) {
    Write("VELDRIM.CFG", text);
    // Output of earlier reads is dropped, so the returned text belongs to this read alone and can
    // be compared whole.
    env_.out.clear();
    env_.err.clear();
    try {
      ReadConfig("VELDRIM.CFG");
    } catch (const FatalExit& e) {
      // A wrong exit code is reported without stopping, so the caller still gets the text to
      // compare.
      EXPECT_EQ(e.code, 255);
      return env_.out + env_.err;
    }
    // Reached only when ReadConfig returned normally. The failure is recorded and the loops over
    // case tables go on to their next entry.
    ADD_FAILURE() << "no fatal error for:\n" << text;
    return env_.out + env_.err;
  }

  // Declared before env_, so it is destroyed after it.
  testkit::TempDir dir_;
  CaptureEnv env_;
  platform::Env* previous_ = nullptr;
  std::string oldDir_;
};

// One large configuration checks how keywords affect each other: repeated keywords, later lines
// overriding earlier ones, included files and rules that take the settings in force at their own
// line.
TEST_F(ConfigTest, ReadsAWholeConfiguration) {
  const std::string t = dir_.path();
  // Made beforehand because a path keyword with a missing directory is fatal. The directory
  // "nowhere" is left out on purpose: a line naming it must not be acted on.
  for (const char* d : {"base", "dupes", "temp", "bad", "files", "In"}) fs::create_directory(t + d);
  // Overlaps with the SKIPFILE lines of the main file: "*.Exe" and "*.com" come from both, and
  // "*.bat" occurs twice here, so five masks in this file and three lines outside it end as three
  // entries.
  Write("skip.lst", Lines({"; skipped comment", "*.Exe", "  *.bat  ", "*.BAT", "", "*.com"}));
  Write("names.lst", Lines({"Spammer", "spammer", "Bob"}));
  // The long CUTWORD line is 8 characters of keyword and blank plus 150 letters. Cut at 128 it
  // keeps 120 letters, and TAIL is lost.
  Write("inc.cfg", Lines({
      "## TICPASSWORD secret",  // a "##" line at the start of a file repeats nothing
      "CUTWORD [uue]",
      "CUTWORD " + std::string(150, 'a') + " TAIL",  // cut at 128 characters
      "CUTWORD next",
      "TWITSUBJ  Make money fast",
  }));
  Read(Lines({
      "; Veldrim test configuration",
      "\tUUE_PATH\t" + t + "Base",  // any case finds the directory; kept as written
      "DUPE_PATH = " + t + "dupes",
      "TEMP_PATH=" + t + "temp/",
      "%DOS% BAD_PATH " + t + "bad",
      "%OS2% BAD_PATH " + t + "nowhere",
      "%DOS%FLAGS_PATH " + t + "nowhere",
      "LOGGING NONE",
      "FAKEUUEMODE YES",
      "FAKEUUEMODE NO",
      "CHECKDEEP 300",
      "DAMAGEDDEEP 1",
      "IDENTFILL 1X",
      "DAYS2KEEP = 30",
      "CREATEBACKUP",
      "CREATEDIRS",
      "KEEPSEENBY no",
      "DIZINFO No",
      "USEMESSAGEDATE yes",
      "FAKETAG VELDRIM...",
      "SKIPFILE *.exe",
      "SKIPFILE *.EXE",
      "SKIPFILE=*.com",
      "SKIPFILE @skip.lst",
      "RESULTEXIST SKIP",
      "RESULTDIR FILES " + t + "files $EO",
      "## $MF*.ZIP $EOVERWRITE $D- $D+",
      "## $F+",
      "RESULTEXIST OVERWRITE",
      "USEFIELDS FROM SUBJ",
      "RESULTRULES NODELIST " + t + "files $PFT $AZIP+ $TNODES $R $MDcDesc.ud",
      "INCLUDE inc.cfg",
      "DECODERPARAMS -i %M %S",
      "ALTDECODERPARAMS -x %m",
      "TICMODE NO",
      "DESCRIPTORMODE COPY NORMAL.UD",
      "PKT_EXTENSIONS pkt,Ab1,abcdef  ,  PKT",
      "TWITNAME @names.lst",
      "EXCLUDEAREA junk.*",
      "EXCLUDEAREA",
      "DECODERNAME /usr/bin/UUdeview",
      "TICAREANAME=files fido.*,ru.files  local.*",
      "IGNORENETMAIL 2:5020/* 1:*/* 2:5020/*",
      "PKT_PATH " + t + "In",
      "VIEWER anything at all",
  }));

  EXPECT_EQ(Settings.UuePath, t + "Base/");
  EXPECT_EQ(Settings.DupePath, t + "dupes/");
  // The configured path already ends in a separator, and no second one is added.
  EXPECT_EQ(Settings.TempPath, t + "temp/");
  // Of the two BAD_PATH lines the %DOS% one counts. Had the %OS2% line been read too, its missing
  // directory would have ended the run.
  EXPECT_EQ(Settings.BadPath, t + "bad/");
  // Without a blank after %DOS% the line sets nothing and raises no error either.
  EXPECT_EQ(Settings.FlagsPath, "");
  EXPECT_FALSE(fs::exists(t + "nowhere"));

  EXPECT_EQ(Settings.Logging, 0);
  // The NO after the YES doesn't take the 1 back.
  EXPECT_EQ(Settings.FakeUueMode, 1);
  // 300 lies above the upper bound of 250, and the result is 10, not the nearest allowed value.
  EXPECT_EQ(Settings.CheckDeep, 10);
  // "1X" isn't a number; it isn't read as 1.
  EXPECT_EQ(Settings.IdentFill, 0);
  EXPECT_EQ(Settings.Days2Keep, 30);
  // CREATEBACKUP without a value switches on, while CREATEDIRS without a value leaves 0, so a bare
  // keyword has no common meaning.
  EXPECT_EQ(Settings.CreateBackup, 1);
  EXPECT_EQ(Settings.CreateDirs, 0);
  EXPECT_EQ(Settings.KeepSeenBy, 0);
  EXPECT_EQ(Settings.DizInfo, 0);
  EXPECT_EQ(Settings.UseMessageDate, 1);
  EXPECT_EQ(Settings.FakeTag, "VELDRIM");
  EXPECT_EQ(Settings.TicPassword, "SECRET");
  EXPECT_EQ(Settings.DecoderParams, "-i %M %S");
  EXPECT_EQ(Settings.AltDecoderParams, "-x %m");
  EXPECT_EQ(Settings.MergeFirst, 0);  // the last params line decides; "%M" needs its blank
  EXPECT_EQ(Settings.TicMode, 0);
  EXPECT_EQ(Settings.DescriptorMode, 2);  // NORM inside NORMAL.UD wins over COPY
  // NORMAL.UD was used up as the mode word, so it isn't kept as a file name.
  EXPECT_EQ(Settings.DescriptorName, "");
  EXPECT_EQ(Settings.DecoderName, "/usr/bin/UUdeview");
  // USEFIELDS keeps one field, chosen by the reader's own order and not by the order on the line:
  // FROM stands first, yet SUBJ is the one set.
  EXPECT_EQ(Settings.UseFields[kFieldSubj], 1);
  EXPECT_EQ(Settings.UseFields[kFieldFrom], 0);
  EXPECT_EQ(Settings.FieldsGiven, 1);
  EXPECT_EQ(Settings.RemoveGiven, 1);
  EXPECT_EQ(Settings.ScanAreaGiven, 0);

  // Keywords the file doesn't use keep their defaults.
  const TSettings d;
  // Compared with a fresh TSettings instead of literals, so these three checks follow a change of
  // the defaults.
  EXPECT_EQ(Settings.SectionExist, d.SectionExist);
  EXPECT_EQ(Settings.DupeCheck, d.DupeCheck);
  EXPECT_EQ(Settings.BadScanMode, d.BadScanMode);
  EXPECT_EQ(Settings.TicTemplate, "TIC.TPL");
  EXPECT_EQ(Settings.HatchTemplate, "HATCH.TPL");
  EXPECT_EQ(Settings.CompressFile, "COMPRESS.LST");
  EXPECT_EQ(Settings.LongDescChar, ">");
  EXPECT_EQ(Settings.UdExtension, "UD");
  EXPECT_EQ(Settings.CheckUuCode, 1);
  EXPECT_EQ(Settings.KeepKludges, 1);
  EXPECT_EQ(Settings.CutNumbers, 1);

  using V = std::vector<std::string>;
  EXPECT_EQ(Items(SkipFileList), (V{"*.BAT", "*.COM", "*.EXE"}));
  EXPECT_EQ(Items(TwitNameList), (V{"BOB", "SPAMMER"}));
  EXPECT_EQ(Items(TwitSubjList), (V{"MAKE MONEY FAST"}));
  // Sorted by byte value after upper-casing: the bracket comes after the letter Z, which puts
  // [UUE] last.
  EXPECT_EQ(Items(CutWordList), (V{std::string(120, 'A'), "NEXT", "[UUE]"}));
  // Extensions are cut to three characters, abcdef to ABC, and the second PKT is a duplicate once
  // its blanks and case are gone.
  EXPECT_EQ(Items(PktExtensionsList), (V{"AB1", "ABC", "PKT"}));
  EXPECT_EQ(Items(AreaList), (V{"JUNK.*"}));
  EXPECT_EQ(Items(IgnoreNetmailList), (V{"1:*/*", "2:5020/*"}));
  EXPECT_EQ(Items(PktPathList), (V{t + "In/"}));

  // One line gives one entry per mask, all with the same area. This list keeps the order of the
  // line, unlike the sorted ones, and the double blank yields no empty mask.
  ASSERT_EQ(TicAreaNameList.size(), 3u);
  const char* masks[] = {"FIDO.*", "RU.FILES", "LOCAL.*"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(TicAreaNameList[i]->EchoArea, masks[i]);
    EXPECT_EQ(TicAreaNameList[i]->TicArea, "FILES");
  }

  // Rules in configuration order, "##" lines repeating the rule's first words.
  ASSERT_EQ(ResultDirList.size(), 3u);
  // Only the first rule spells out area and directory. "## $F+" is read as RESULTDIR FILES, the
  // same directory and then $F+, so all three must agree here.
  for (const auto& r : ResultDirList) {
    EXPECT_EQ(r->AreaMask, "FILES");
    EXPECT_EQ(r->Dir, t + "files/");
  }
  EXPECT_EQ(ResultDirList[0]->ResultExist, 0);  // $EO
  EXPECT_EQ(ResultDirList[0]->FileMask, "*.*");
  EXPECT_EQ(ResultDirList[1]->ResultExist, 1);  // $EOVERWRITE holds an R
  EXPECT_EQ(ResultDirList[1]->FileMask, "*.ZIP");
  EXPECT_EQ(ResultDirList[1]->UpdateDescription, 2);
  // The rule copied SKIP, stored as 2, when its line was read. The RESULTEXIST OVERWRITE further
  // down reaches only later rules, such as the RESULTRULES one, which gets 0.
  EXPECT_EQ(ResultDirList[2]->ResultExist, 2);  // RESULTEXIST at the time
  EXPECT_EQ(ResultDirList[2]->UpdateFilesBbs, 1);
  EXPECT_EQ(ResultDirList[2]->UseFields[kFieldSubj], 1);

  ASSERT_EQ(ResultRulesList.size(), 1u);
  const TResultRule& r = *ResultRulesList[0];
  EXPECT_EQ(r.AreaMask, "NODELIST");
  EXPECT_EQ(r.ResultExist, 0);
  // $PFT replaces the default field instead of adding to it: F and T set the first two entries,
  // and the subject, set in rules without $P, is 0.
  EXPECT_EQ((std::vector<int>(r.UseFields, r.UseFields + 5)), (std::vector<int>{1, 1, 0, 0, 0}));
  EXPECT_EQ(r.ArchiveType, "ZIP");
  EXPECT_EQ(r.APlus, 1);
  EXPECT_EQ(r.TicFlag, 1);
  EXPECT_EQ(r.TicArea, "NODES");
  EXPECT_EQ(r.RemoveMsg, 1);
  EXPECT_EQ(r.DescriptorMode, 3);
  // The letter c right after $MD is the mode, and the rest is the name, whose case is kept while
  // areas and masks are upper-cased.
  EXPECT_EQ(r.DescriptorName, "Desc.ud");

  EXPECT_NE(env_.out.find("Config: VELDRIM.CFG...\r\n"), std::string::npos);
  EXPECT_NE(env_.out.find("Config: inc.cfg...\r\n"), std::string::npos);
  EXPECT_NE(env_.out.find("Including list skip.lst...\r\n"), std::string::npos);
}

// Reads one RESULTDIR line per option string and checks the whole rule, so an option that also
// changes a neighbouring field is noticed.
TEST_F(ConfigTest, ResultRuleOptions) {
  const std::string dir = dir_.path();
  // The expected fields are in the order of UseFields. The first case, without options, shows the
  // defaults the others start from: mask *.*, ResultExist 1 and the subject field. A bare $P
  // clears all five, and in "$Arar+x" the plus ends the archive type, so RAR and APlus 1 remain.
  struct Case {
    std::string options;
    std::string fileMask, ticArea, descName, archive;
    int descMode, aPlus, ticFlag, resultExist;
    std::vector<int> fields;
  } cases[] = {
      {"", "*.*", "", "", "", 0, 0, 0, 1, {0, 0, 1, 0, 0}},
      {"$MD-", "*.*", "", "", "", 1, 0, 0, 1, {0, 0, 1, 0, 0}},
      {"$MD+ $ES", "*.*", "", "", "", 2, 0, 0, 2, {0, 0, 1, 0, 0}},
      {"$MDMfile_id.diz", "*.*", "", "file_id.diz", "", 4, 0, 0, 1, {0, 0, 1, 0, 0}},
      {"$MDx", "*.*", "", "", "", 0, 0, 0, 1, {0, 0, 1, 0, 0}},
      {"$T", "*.*", "", "", "", 0, 0, 1, 1, {0, 0, 1, 0, 0}},
      {"$T $P", "*.*", "", "", "", 0, 0, 1, 1, {0, 0, 0, 0, 0}},  // no area: $P is an option
      {"$T Files.Area", "*.*", "FILES.AREA", "", "", 0, 0, 1, 1, {0, 0, 1, 0, 0}},
      {"$PSI $EO", "*.*", "", "", "", 0, 0, 0, 0, {0, 0, 1, 0, 1}},
      {"$PFSTIA", "*.*", "", "", "", 0, 0, 0, 1, {1, 1, 1, 0, 1}},
      {"$Arar+x", "*.*", "", "", "RAR", 0, 1, 0, 1, {0, 0, 1, 0, 0}},
      {"$Aarj", "*.*", "", "", "ARJ", 0, 0, 0, 1, {0, 0, 1, 0, 0}},
      {"$MF*.zip,*.arj", "*.ZIP,*.ARJ", "", "", "", 0, 0, 0, 1, {0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Rules are appended, so without this the second case would find two of them and the check on
    // the size would fail.
    ResultDirList.clear();
    Read(Lines({"RESULTDIR AREA.* " + dir + " " + c.options}));
    ASSERT_EQ(ResultDirList.size(), 1u) << c.options;
    const TResultRule& r = *ResultDirList[0];
    EXPECT_EQ(r.AreaMask, "AREA.*");
    // Equal without an added separator because the temporary path already ends in one.
    EXPECT_EQ(r.Dir, dir);
    EXPECT_EQ(r.FileMask, c.fileMask) << c.options;
    EXPECT_EQ(r.TicArea, c.ticArea) << c.options;
    EXPECT_EQ(r.DescriptorName, c.descName) << c.options;
    EXPECT_EQ(r.ArchiveType, c.archive) << c.options;
    EXPECT_EQ(r.DescriptorMode, c.descMode) << c.options;
    EXPECT_EQ(r.APlus, c.aPlus) << c.options;
    EXPECT_EQ(r.TicFlag, c.ticFlag) << c.options;
    EXPECT_EQ(r.ResultExist, c.resultExist) << c.options;
    EXPECT_EQ(std::vector<int>(r.UseFields, r.UseFields + 5), c.fields) << c.options;
  }
  // A rule line with two words has no directory.
  Read(Lines({"RESULTRULES ONLY.AREA"}));
  // The RESULTDIR cases above filled the other list, so this one holds just the rule read here.
  ASSERT_EQ(ResultRulesList.size(), 1u);
  EXPECT_EQ(ResultRulesList[0]->Dir, "");
}

TEST_F(ConfigTest, ValueEdgeCases) {
  // The condition is a function because it has to look at the globals after the read, not when the
  // table is built. Lines may hold several keywords, joined by CR LF, to show which one has the
  // last word.
  struct Case {
    std::string lines;
    std::function<bool()> holds;
    const char* what;
  } cases[] = {
      {"FAKETAG .", [] { return Settings.FakeTag.empty(); }, "a lone dot is an empty tag"},
      {"FAKETAG", [] { return Settings.FakeTag == "VELDRIM"; }, "no tag"},
      {"ADDTAG=fido.copy..", [] { return Settings.FakeTag == "FIDO.COPY"; }, "= form"},
      {"CHECKDEEP 1\r\nCHECKDEEP 1X", [] { return Settings.CheckDeep == 10; }, "out of range"},
      {"CHECKDEEP 250", [] { return Settings.CheckDeep == 250; }, "upper bound"},
      {"DAYS2KEEP 361\r\nIDENTFILL 3", [] { return Settings.Days2Keep == 25 && Settings.IdentFill == 3; }, "ranges"},
      {"DECODERPARAMS %M ", [] { return Settings.MergeFirst == 0; }, "trimmed %M"},
      {"DECODERPARAMS -a %m -b", [] { return Settings.MergeFirst == 1; }, "%M in any case"},
      {"USEFIELDS INFO, TO", [] { return Settings.UseFields[kFieldTo] == 1 && Settings.UseFields[kFieldSubj] == 0 && Settings.UseFields[kFieldInfo] == 0; }, "TO before INFO"},
      {"TICMODE HATCH,2:5020/1.0", [] { return Settings.TicMode == 2 && Settings.TicAddress == "2:5020/1.0" && Settings.TicPath.empty(); }, "comma separators"},
      {"DESCRIPTORMODE MOVE Files.UD", [] { return Settings.DescriptorMode == 4 && Settings.DescriptorName == "Files.UD"; }, "name kept as written"},
      {"DESCRIPTORMODE NORM\r\nDESCRIPTORMODE something", [] { return Settings.DescriptorMode == 2; }, "unchanged"},
      {"DESCRIPTORMODE NORM\r\nDESCRIPTORMODE NONE", [] { return Settings.DescriptorMode == 1; }, "NO inside NONE"},
      {"ZEROCOUNTER  zero ", [] { return Settings.ZeroCounter == "ZERO "; }, "blank appended"},
      {"UD_EXTENSION abcd", [] { return Settings.UdExtension == "ABC"; }, "three characters"},
      {"LOGGING norm", [] { return Settings.Logging == 1; }, "case of a mode"},
      {"CHANGEADDRESS 2:5020/1", [] { return Settings.ChangeAddress == "2:5020/1"; }, "rest"},
      {"EXCLUDEAREA\r\nSCANAREA fido.*", [] { return Settings.ScanAreaGiven == 1 && AreaList.size() == 1; }, "an empty exclude adds nothing"},
      {"POSTSTAT MSG 2:5020/1 " + dir_.path(), [this] { return Settings.PostStat == 2 && Settings.PostStatAddress == "2:5020/1" && Settings.PostStatPath == dir_.path(); }, "report"},
      {"COPYDESCRIPTION INDEX " + dir_.path().substr(0, dir_.path().size() - 1), [this] { return Settings.CopyDescription == 2 && Settings.CopyDescriptionPath == dir_.path(); }, "separator added"},
      {"TICAREANAME files=x fido.*", [] { return TicAreaNameList.size() == 1 && TicAreaNameList[0]->TicArea == "FILES" && TicAreaNameList[0]->EchoArea == "FIDO.*"; }, "masks split at blanks and commas only"},
      {"TWITNAME \xA0\xE0\xF1 \xD0\x98\xD0\xB2", [] { return TwitNameList.size() == 1 && TwitNameList[0] == "\x80\x90\xF1 \xD0\x98\xD0\xB2"; }, "code page 866 upper case"},
  };
  // The cases are independent: a fresh Settings and empty lists keep, for example, an EXCLUDEAREA
  // of one case from clashing with a SCANAREA of another. NoColor has to be set again as the
  // assignment wipes it. In the last case the code page 866 bytes A0 and E0 become 80 and 90,
  // while F1 and the UTF-8 bytes stay as they are.
  for (const Case& c : cases) {
    Settings = TSettings{};
    Settings.NoColor = 1;
    CreateConfigLists();
    Read(c.lines + "\r\n");
    EXPECT_TRUE(c.holds()) << c.what << ": " << c.lines;
  }
}

// Pins the exact wording of the errors. Some messages quote the line upper-cased, hence UpperStr
// around the path in the $MF case, while paths and file names are quoted as written.
TEST_F(ConfigTest, FatalTexts) {
  const std::string t = dir_.path();
  Write("self.cfg", "INCLUDE self.cfg\r\n");
  // A directory under the included name has to give the same error as a missing file.
  fs::create_directory(t + "adir");
  // The field before holds what is printed between the "Config:" line and the error, such as the
  // announcement of a list that then can't be found.
  struct Case {
    std::string config;
    std::string message;
    std::string before = "";  // other console lines first
  } cases[] = {
      {"; comment\r\n\r\nFOO BAR\r\n", "Unknown keyword in line (3): \"FOO\" !"},
      {"SECTIONEXIST MAYBE\r\n", "Incorrect parameter: MAYBE"},
      {"DUPECHECK\r\n", "Incorrect parameter: "},
      {"RESULTEXIST APPEND\r\n", "Incorrect parameter: APPEND"},
      {"COPYDESCRIPTION SOME\r\n", "Incorrect parameter: SOME"},
      {"BADSCANMODE MODE3\r\n", "Incorrect mode: MODE3"},
      {"TWITCHECKMODE half\r\n", "Incorrect mode: HALF"},
      {"POSTSTAT Sometimes x\r\n", "Unknown parameter in keyword: POSTSTAT SOMETIMES X"},
      {"DESCRIPTORMODE COPY VeryLongName.UD\r\n", "Filename too long: VeryLongName.UD"},
      {"USEFIELDS NOTHING\r\n", "Unknown field in command: USEFIELDS NOTHING"},
      {"TICMODE\r\n", "'TicMode' keyword needs more parameters!"},
      {"TICMODE SOMETIMES\r\n", "Incorrect parameter: SOMETIMES"},
      {"TICMODE FAKE\r\n", "Address can't be empty! ('TICMODE')"},
      {"TICMODE FAKE 2:5020/1 " + t + "missing\r\n", "Path not found: " + t + "missing/"},
      {"TICAREANAME\r\n", "'TicAreaName' keyword needs more parameters!"},
      {"IGNORENETMAIL 2:5020/1 2:50x0/2\r\n",
       "Invalid characters in address definition: 2:50X0/2! ('IGNORENETMAIL')"},
      {"DISABLEREPACK @list\r\n", "Invalid characters in address definition: @LIST! ('DISABLEREPACK')"},
      {"SCANAREA A\r\nEXCLUDEAREA B\r\n", "You can't use ExcludeArea and ScanArea at the same time"},
      {"EXCLUDEAREA B\r\nSCANAREA A\r\n", "You can't use ScanArea and ExcludeArea at the same time"},
      {"RESULTDIR * " + t + " $MF\r\n", "Parameter need: RESULTDIR * " + UpperStr(t) + " $MF"},
      {"RESULTRULES * " + t + " $R\r\n", "Can't use $R without $T!"},
      {"RESULTDIR * " + t + "missing\r\n", "Path not found: " + t + "missing/"},
      {"UUE_PATH " + t + "missing\r\n", "Path not found: " + t + "missing/"},
      {"AUTOCREATERESULT " + t + "Missing\r\n", "Path not found: " + t + "Missing"},
      {"INCLUDE not_here.cfg\r\n", "Config include file not found: \"not_here.cfg\""},
      {"INCLUDE adir\r\n", "Config include file not found: \"adir\""},
      {"SKIPFILE @No_List.lst\r\n", "List not found: No_List.lst",
       "Including list No_List.lst...\r\n"},
      {"TWITLIST nothere\r\n", "List not found: nothere", "Including list nothere...\r\n"},
  };
  for (const Case& c : cases) {
    Settings = TSettings{};
    Settings.NoColor = 1;
    CreateConfigLists();
    // The whole text is compared, not searched, so an extra line, a missing line end or a second
    // error would fail.
    EXPECT_EQ(ReadFatal(c.config),
              "Config: VELDRIM.CFG...\r\n" + c.before + "\r\n! Error: " + c.message + "\r\n\r\n")
        << c.config;
    // Under Quiet the error alone, on standard error.
    Settings.Quiet = 1;
    // Only the lists are emptied for the second pass. Settings keeps what the first pass stored
    // before its error, and the message must still be the same.
    CreateConfigLists();
    EXPECT_EQ(ReadFatal(c.config), "\r\n! Error: " + c.message + "\r\n\r\n") << c.config;
    // The text compared above joins both streams; this shows that all of it went to standard
    // error.
    EXPECT_EQ(env_.out, "");
  }
  // Nothing was created on the way.
  EXPECT_EQ(testkit::ListDir(t), (std::vector<std::string>{"VELDRIM.CFG", "adir", "self.cfg"}));

  Settings.Quiet = 0;
  env_.out.clear();
  env_.err.clear();
  // A main file that can't be read fails before its "Config:" line is printed, so standard output
  // stays empty even without Quiet.
  EXPECT_THROW(ReadConfig(t + "absent.cfg"), FatalExit);
  EXPECT_EQ(env_.out, "");
  EXPECT_EQ(env_.err, "\r\n! Error: Error reading configuration file!\r\nConfiguration file: " + t +
                          "absent.cfg\r\n\r\n");
}

TEST_F(ConfigTest, IncludeIsRelativeToTheCurrentDirectory) {
  // Two files named extra.cfg hold different words, so the word found in the list tells which
  // directory was searched.
  fs::create_directory(dir_ / "etc");
  Write("etc/VELDRIM.CFG", "INCLUDE extra.cfg\r\n");
  Write("etc/extra.cfg", "CUTWORD wrong\r\n");
  Write("extra.cfg", "CUTWORD right\r\n");
  // Called directly because Read would write and use the VELDRIM.CFG of the temporary directory
  // itself.
  ReadConfig(dir_ / "etc/VELDRIM.CFG");
  EXPECT_EQ(Items(CutWordList), (std::vector<std::string>{"RIGHT"}));
}

// The main file doesn't count as a level: VELDRIM.CFG and inc1.cfg to inc16.cfg make a chain of
// seventeen files, and the word in the last one proves it was reached.
TEST_F(ConfigTest, IncludeNestingIsLimited) {
  // Sixteen levels of INCLUDE are read.
  for (int i = 1; i <= 16; ++i)
    Write("inc" + std::to_string(i) + ".cfg",
          i < 16 ? "INCLUDE inc" + std::to_string(i + 1) + ".cfg\r\n" : "CUTWORD deepest\r\n");
  Read("INCLUDE inc1.cfg\r\n");
  EXPECT_TRUE(CutWordList.Contains("DEEPEST"));

  // A file including itself ends with a fatal error.
  Write("self.cfg", "CUTWORD again\r\nINCLUDE self.cfg\r\n");
  // Stopped by the depth limit, which needs no check for a repeated name, so a loop through
  // several files ends in the same way.
  std::string out = ReadFatal("INCLUDE self.cfg\r\n");
  EXPECT_NE(out.find("! Error: Config include nested too deep: \"self.cfg\""), std::string::npos);
  // The reader is usable again afterwards.
  CreateConfigLists();
  // Uses the full sixteen levels on purpose: if the fatal error had left even one level counted,
  // this read would go over the limit.
  Read("INCLUDE inc1.cfg\r\n");
  EXPECT_TRUE(CutWordList.Contains("DEEPEST"));
}

// Covers what happens to a path that doesn't exist: fatal, created, found under another case, or
// not looked at.
TEST_F(ConfigTest, CheckPathAndCreateDirs) {
  const std::string t = dir_.path();
  // CREATEDIRS acts only on the path keywords after it.
  std::string out = ReadFatal("UUE_PATH " + t + "new/deep\r\nCREATEDIRS YES\r\n");
  EXPECT_NE(out.find("Path not found: " + t + "new/deep/"), std::string::npos);
  // Reading stopped at the UUE_PATH line, so the CREATEDIRS after it was never reached.
  EXPECT_FALSE(fs::exists(t + "new"));

  // Read doesn't clear the captured text, and the search below must see this read's messages only.
  env_.out.clear();
  Read(Lines({"CREATEDIRS YES", "UUE_PATH " + t + "new/deep", "BAD_PATH " + t + "bs\\one\\two",
              "AUTOCREATERESULT " + t + "auto/areas"}));
  EXPECT_TRUE(fs::is_directory(t + "new/deep"));
  EXPECT_TRUE(fs::is_directory(t + "bs/one/two"));
  EXPECT_TRUE(fs::is_directory(t + "auto/areas"));
  EXPECT_EQ(Settings.UuePath, t + "new/deep/");
  // Backslashes separate levels when the directories are made, yet the setting keeps them, and the
  // added separator is a backslash as well.
  EXPECT_EQ(Settings.BadPath, t + "bs\\one\\two\\");
  EXPECT_EQ(Settings.AutoCreateResult, t + "auto/areas/");
  EXPECT_EQ(Settings.AutoCreateGiven, 1);
  EXPECT_NE(env_.out.find("\xE2\x96\xA0 Created dir: " + t + "new/deep/\r\n"), std::string::npos)
      << env_.out;

  // Upper-cased, the path still finds the lower-case directory: nothing new.
  fs::create_directory(t + "inbound");
  // Drops the CREATEDIRS of the read before. Without it a failed lookup is fatal and can't be
  // hidden by creating the directory.
  Settings = TSettings{};
  Read("UUE_PATH " + UpperStr(t) + "INBOUND\r\n");
  EXPECT_EQ(Settings.UuePath, UpperStr(t) + "INBOUND/");
  EXPECT_FALSE(fs::exists(t + "INBOUND"));

  // -NoCheck turns every check off.
  Settings = TSettings{};
  Settings.NoCheck = 1;
  // The same line without NoCheck ends in "Path not found". The separator is still added, so that
  // step doesn't depend on the check.
  Read("UUE_PATH " + t + "absent\r\n");
  EXPECT_EQ(Settings.UuePath, t + "absent/");
  EXPECT_FALSE(fs::exists(t + "absent"));
  CheckPath("");  // an empty path is never checked
}

// Checks only how a read ends, not its result. The string with the control bytes is given its
// length because it contains a zero byte, at which it would otherwise be cut off.
TEST_F(ConfigTest, OddBytesNeverCrash) {
  // Lines of code page 866 and UTF-8 bytes, control bytes and '=' runs:
  // each is read or ends in Fatal, nothing else.
  std::vector<std::string> lines = {
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 x",
      "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0",
      std::string("\x01\x02\x7F\xFF\x00 a", 8),
      "====",
      "= = UUE_PATH",
      "##",
      "## ##",
      "%DOS%",
      "%DOS% ## x",
      "RESULTDIR",
      "RESULTDIR $MD",
      "RESULTDIR a b $T$R$A$E$P$MD",
      "TICAREANAME ,,,",
      "PKT_PATH @",
      "SKIPFILE @",
  };
  // Holds all 256 byte values in one string, so it also puts a zero byte, CR and LF in the middle
  // of the text.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  lines.push_back(all);
  for (const std::string& l : lines) {
    Settings = TSettings{};
    // Made-up directories such as the b in "RESULTDIR a b" would otherwise be fatal for not
    // existing.
    Settings.NoCheck = 1;
    Settings.NoColor = 1;
    CreateConfigLists();
    Write("VELDRIM.CFG", l + "\r\n");
    // Any other exception passes through and fails the test.
    try {
      ReadConfig("VELDRIM.CFG");
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 255);
    }
  }
}

}  // namespace
