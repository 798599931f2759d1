#include "viewer/external_programs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/queue_file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/tui/backend.h"
#include "platform/tui/services.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"
#include "viewer/commands.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_app_test_fixture.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

namespace {

using namespace tui;
namespace fs = std::filesystem;

TEST(ViewerMacrosTest, ExpandEachMacro) {
  struct Case {
    const char* tmpl;
    const char* want;
  } cases[] = {
      {"", "/t/dir/TEMPFILE.$$$"},
      {"!.!", "/t/dir/TEMPFILE.$$$"},
      {"!", "TEMPFILE"},
      {"-d !\\ x", "-d /t/dir x"},
      {"!!!:", "!/t"},
      {"a!b", "aTEMPFILEb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandViewerMacros(c.tmpl, "/t/dir/TEMPFILE.$$$"), c.want) << c.tmpl;
  EXPECT_EQ(ExpandViewerMacros("!\\", "C:\\X.ZIP"), "C:\\");
  // Never cut to a DOS length.
  const std::string longName = "/" + std::string(300, 'a') + ".txt";
  EXPECT_EQ(ExpandViewerMacros("!.!", longName), longName);
}

TEST(ViewerMacrosTest, AHostileNameStaysOneArgument) {
  const std::string name = "/tmp/A B&'$(X)'!.ZIP";
  EXPECT_EQ(ViewerCommandArgs("-v !.! --", name), (std::vector<std::string>{"-v", name, "--"}));
  EXPECT_EQ(ViewerCommandArgs("", name), (std::vector<std::string>{name}));
}

TEST(BusyCursorTest, CallsDoNotNest) {
  TMouseMasks before;
  before.screen[0] = 0x12;
  GMouseSetMasks(before);
  EXPECT_TRUE(BusyCursorOn());
  EXPECT_TRUE(BusyCursorOn());
  EXPECT_TRUE(BusyCursorShown());
  EXPECT_EQ(GMouseGetMasks().screen[0], 0xFF);  // the hourglass
  EXPECT_TRUE(BusyCursorOff());
  EXPECT_FALSE(BusyCursorShown());
  EXPECT_EQ(GMouseGetMasks().screen[0], 0x12);
  EXPECT_TRUE(BusyCursorOff());
}

class ExternalProgramsTest : public TViewerAppFixture<> {
 protected:
  void SetUp() override {
    BeginViewerTest();
    fs::create_directory(dir_ / "base");
    fs::create_directory(dir_ / "temp");
    ViewerConfig.UuePath = dir_ / "base/";
    ViewerConfig.TempPath = dir_ / "temp/";
    ViewerConfig.MergeFirst = false;
    ViewerSetup = TViewerSetup();
    StartApp();
  }
  // A one-section record of the base whose section file holds data uuencoded.
  TIndexRecord Posted(const std::string& fileName, const std::string& data) {
    TIndexRecord r(fileName, "0001.J00", 1);
    r.TotalSections = 1;
    r.AddSection("0001_1.UUE", 1, true, 0, 0, 100);
    r.IsComplete();
    std::string text;
    for (char c : testkit::UueSection(fileName, data)) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
    testkit::WriteFile(dir_ / "base/0001_1.UUE", text);
    return r;
  }
  // A viewer for ZIP files that keeps its arguments and a copy of its file.
  void RecordingViewer() {
    const std::string viewer =
        Script("view.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\ncp \"$1\" \"$0.copy\"\n");
    ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ZIP", viewer, "!.!"));
  }
};

TEST_F(ExternalProgramsTest, ExecShowsAnErrorLevelWaitsForAKeyAndKeepsTheDirectory) {
  const std::string cwd = platform::GetEnv()->CurrentDir();
  const std::string prog = Script("three.sh", "cd /\necho out\nexit 3\n");
  backend_.Key('x');
  StartMouse(true);
  const int mouseStarts = ViewerMouse().starts;
  platform::RunResult r = ExecWithSwap(State().dosScreen, prog, {});
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(env_.out.find("\r\n\n* External program returns ErrorLevel = 3\r\n"), std::string::npos);
  EXPECT_TRUE(backend_.script.empty());  // the key was read
  EXPECT_EQ(backend_.suspends, 1);
  EXPECT_FALSE(backend_.suspended);
  EXPECT_EQ(platform::GetEnv()->CurrentDir(), cwd);
  // The mouse went down with the screen and came back as it was.
  EXPECT_EQ(ViewerMouse().starts, mouseStarts + 1);
  EXPECT_TRUE(ViewerMouse().running);
  EXPECT_TRUE(ViewerMouse().graphicPointer);

  env_.out.clear();
  r = ExecWithSwap(State().dosScreen, Script("zero.sh", "exit 0\n"), {});
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(env_.out.find("ErrorLevel"), std::string::npos);
}

TEST_F(ExternalProgramsTest, UnstartableOrSignalledProgramIsADosError) {
  for (const std::string& prog : {dir_ / "missing-program", Script("killed.sh", "kill -9 $$\n")}) {
    env_.out.clear();
    const platform::RunResult r = ExecWithSwap(State().dosScreen, prog, {});
    EXPECT_NE(r.dosError, 0) << prog;
    EXPECT_EQ(env_.out.find("ErrorLevel"), std::string::npos) << prog;
  }
}

TEST_F(ExternalProgramsTest, TempFileTakesALinkAwayNotItsTarget) {
  testkit::WriteFile(dir_ / "precious", "keep");
  fs::create_symlink(dir_ / "precious", dir_ / "temp/TEMPFILE.$$$");
  ASSERT_TRUE(CreateTempFileExclusive(PeekTempFile()));
  EXPECT_FALSE(fs::is_symlink(dir_ / "temp/TEMPFILE.$$$"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "precious"), "keep");
}

TEST_F(ExternalProgramsTest, PeekWithTheBuiltInDecoderHandsTheViewerTheTempFile) {
  const std::string data = "PK\x03\x04 some zip bytes \x01\x02\xff";
  TIndexRecord r = Posted("A B&'$(X)'!.ZIP", data);
  RecordingViewer();
  ViewerSetup.Options = kOptBuiltInDecoderFirst;
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.args"), platform::ResolveHostPath(PeekTempFile()) + "\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), data);
  EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));
}

TEST_F(ExternalProgramsTest, PeekWithTheExternalDecoder) {
  REQUIRE_PEERS("uudecode");
  const std::string data = "external bytes\n\x7f";
  TIndexRecord r = Posted("FILE.ZIP", data);
  RecordingViewer();
  ViewerSetup.Options = 0;
  ViewerConfig.DecoderName = platform::FindProgram("uudecode");
  ViewerConfig.DecoderParams = "-o %f %s";
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), data);
  EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));

  // A decoder that can't be started: the box, and no viewer.
  fs::remove(dir_ / "view.sh.copy");
  ViewerConfig.DecoderName = dir_ / "no-decoder";
  backend_.Key(kbEnter);
  PeekItem(State(), &r);
  EXPECT_TRUE(backend_.Showed("Error running decoder!"));
  EXPECT_TRUE(backend_.Showed("no-decoder"));  // the program named below
  EXPECT_FALSE(testkit::Exists(dir_ / "view.sh.copy"));
}

TEST_F(ExternalProgramsTest, TheExternalDecoderRunsAfterTheBuiltInOneOnlyWhenAsked) {
  const std::string data = "built-in bytes";
  // The external decoder notes that it ran and writes its own bytes.
  ViewerConfig.DecoderName = Script("ext.sh", "touch \"$0.ran\"\nprintf external > \"$2\"\n");
  ViewerConfig.DecoderParams = "-o %f %s";
  RecordingViewer();
  struct Case {
    bool whole;
    int32_t options;
    bool externalRuns;
    const char* viewerGets;  // nullptr: the viewer isn't run
  } cases[] = {
      {true, kOptBuiltInDecoderFirst | kOptTryExternalOnFail, false, "built-in bytes"},
      {false, kOptBuiltInDecoderFirst | kOptTryExternalOnFail, true, "external"},
      {false, kOptBuiltInDecoderFirst, false, nullptr},
  };
  for (const Case& c : cases) {
    TIndexRecord r = Posted("FILE.ZIP", data);
    if (!c.whole) testkit::WriteFile(dir_ / "base/0001_1.UUE", "no uu lines here\r\n");
    fs::remove(dir_ / "ext.sh.ran");
    fs::remove(dir_ / "view.sh.copy");
    ViewerSetup.Options = c.options;
    backend_.Key(kbEsc);  // "Decoding error, run viewer anyway?": No
    PeekItem(State(), &r);
    EXPECT_EQ(testkit::Exists(dir_ / "ext.sh.ran"), c.externalRuns) << c.options << c.whole;
    if (c.viewerGets) {
      EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), c.viewerGets) << c.options << c.whole;
      backend_.script.clear();
    } else {
      EXPECT_TRUE(backend_.Showed("Decoding error, run viewer anyway?"));
      EXPECT_FALSE(testkit::Exists(dir_ / "view.sh.copy"));
    }
    EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));
  }
}

TEST_F(ExternalProgramsTest, MergedSectionsReachTheDecoderByTheirRealPath) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  r.TotalSections = 2;
  r.AddSection("0001_1.UUE", 1, false, 0, 0, 1);
  r.AddSection("0001_2.UUE", 2, true, 0, 0, 1);
  testkit::WriteFile(dir_ / "base/0001_1.UUE", "one\r\n");
  testkit::WriteFile(dir_ / "base/0001_2.UUE", "two\r\n");
  // The temporary directory typed in another case than on disk.
  ViewerConfig.TempPath = dir_ / "TEMP/";
  ViewerConfig.MergeFirst = true;
  ViewerConfig.DecoderParams = "%M -o %f";
  ViewerConfig.DecoderName =
      Script("merge.sh", "printf '%s\\n' \"$1\" > \"$0.args\"\ncp \"$1\" \"$0.merged\"\ncp \"$1\" \"$3\"\n");
  RecordingViewer();
  ViewerSetup.Options = 0;
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "merge.sh.args"), dir_ / "temp/$$TEMP$$.UUE\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "merge.sh.merged"), "one\r\ntwo\r\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), "one\r\ntwo\r\n");
  EXPECT_TRUE(testkit::ListDir(dir_ / "temp").empty());
}

TEST_F(ExternalProgramsTest, PeekingADecodedFileViewsItAndKeepsIt) {
  TDecodedRecord d;
  d.FileName = "A B&'$(X)'!.ZIP";
  d.DecodedPath = dir_ / "A B&'$(X)'!.ZIP";
  d.Extension = "ZIP";
  testkit::WriteFile(d.DecodedPath, "decoded bytes");
  RecordingViewer();
  PeekItem(State(), &d);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.args"), d.DecodedPath + "\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), "decoded bytes");
  EXPECT_EQ(testkit::ReadFile(d.DecodedPath), "decoded bytes");
  // A viewer that can't be started: the box, and the file still kept.
  ViewerExtTable.clear();
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ZIP", dir_ / "no-viewer", "!.!"));
  backend_.Key(kbEnter);
  PeekItem(State(), &d);
  EXPECT_TRUE(backend_.Showed("Error running viewer!"));
  EXPECT_EQ(testkit::ReadFile(d.DecodedPath), "decoded bytes");
}

// The message viewer as $PAGER gives it, with an argument, found in
// Glimmer's program directory; one lying only in the current directory is
// not run, and the error box names it.
TEST_F(ExternalProgramsTest, TheMessageViewerCarriesArgumentsAndComesFromTheProgramDirectory) {
  fs::create_directory(dir_ / "home");
  fs::create_directory(dir_ / "cwd");
  const std::string body = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir_ / "pager.args\n";
  Script("home/pager", body);
  Script("cwd/Here", body);
  setenv("VELDRIM_DIR", (dir_ / "home/").c_str(), 1);
  platform::GetEnv()->ChangeDir(dir_ / "cwd/");
  TDecodedRecord d;
  d.FileName = "A.TXT";
  d.DecodedPath = dir_ / "A.TXT";
  testkit::WriteFile(d.DecodedPath, "text");
  ViewerSetup.MsgViewer = "pager \"-P a b\"";
  PeekItem(State(), &d);
  EXPECT_EQ(testkit::ReadFile(dir_ / "pager.args"), "-P a b\n" + d.DecodedPath + "\n");

  fs::remove(dir_ / "pager.args");
  ViewerSetup.MsgViewer = "Here -R";
  backend_.Key(kbEnter);
  PeekItem(State(), &d);
  EXPECT_TRUE(backend_.Showed("Error running viewer!"));
  EXPECT_TRUE(backend_.Showed("Here"));
  EXPECT_FALSE(testkit::Exists(dir_ / "pager.args"));
  unsetenv("VELDRIM_DIR");
}

TEST_F(ExternalProgramsTest, PeekWithoutTheFirstSectionReportsTheError) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  r.AddSection("0001_2.UUE", 2, true, 0, 0, 100);
  RecordingViewer();
  ViewerSetup.Options = kOptBuiltInDecoderFirst;
  backend_.Key(kbEnter);  // run the viewer anyway: Yes
  backend_.Key(kbEnter);  // the error box
  PeekItem(State(), &r);
  EXPECT_TRUE(backend_.Showed("Decoding error, run viewer anyway?"));
  EXPECT_TRUE(backend_.Showed("Error decoding file FILE.ZIP!"));
  EXPECT_FALSE(testkit::Exists(dir_ / "view.sh.args"));
}

TEST_F(ExternalProgramsTest, MergeJoinsTheSectionsInOrderSkippingAbsentOnes) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  r.AddSection("0001_3.UUE", 3, true, 0, 0, 1);
  r.AddSection("0001_1.UUE", 1, false, 0, 0, 1);
  r.AddSection("0001_2.UUE", 2, false, 0, 0, 1);
  testkit::WriteFile(dir_ / "base/0001_1.UUE", "one\r\n");
  testkit::WriteFile(dir_ / "base/0001_3.UUE", "three\r\n");
  testkit::WriteFile(dir_ / "temp/$$TEMP$$.UUE", "leftover of an earlier run");
  ASSERT_TRUE(MergeSectionsForPeek(r));
  EXPECT_EQ(testkit::ReadFile(dir_ / "temp/$$TEMP$$.UUE"), "one\r\nthree\r\n");
}

TEST_F(ExternalProgramsTest, ManualSelectionListsEachViewerOnce) {
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ZIP", "unzip", "-l"));
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("TXT", "less", "!.!"));
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ARJ", "unzip", "-x"));
  backend_.Key(kbDown);
  backend_.Key(kbEnter);
  std::string viewer, params;
  SelectViewer("FILE.ZIP", &viewer, &params);
  EXPECT_TRUE(backend_.Showed("Select viewer for 'FILE.ZIP'"));
  EXPECT_EQ(viewer, "unzip");  // sorted: less, unzip (the first line naming it)
  EXPECT_EQ(params, "-l");
  EXPECT_EQ(ViewerSetup.LastViewer, 1);
  ViewerExtTable.clear();
  SelectViewer("FILE.ZIP", &viewer, &params);
  EXPECT_EQ(viewer, "");
}

}  // namespace
