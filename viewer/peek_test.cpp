/*
 * Runs PeekItem and the temporary file functions against real directories and small shell scripts
 * that stand in for decoders and viewers. The scripts leave files beside themselves (arguments,
 * copies, a mark that they ran), and the tests read these afterwards, because PeekItem has erased
 * its temporary by then. Message boxes are answered by keys put into backend_ before the call, in
 * the order in which the boxes come up. The settings live in globals, so the fixture sets them
 * anew for each test.
 */
#include "viewer/peek.h"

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

// Gives each test an application with its own base and temp directories, both below dir_.
class PeekTest : public TViewerAppFixture<> {
 protected:
  void SetUp() override {
    BeginViewerTest();
    fs::create_directory(dir_ / "base");
    fs::create_directory(dir_ / "temp");
    // Both paths end in a slash because the code under test appends file names to them directly.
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
    // UueSection ends its lines with a bare CR; the section file on disk gets CR LF, so each CR
    // grows into the pair.
    for (char c : testkit::UueSection(fileName, data)) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
    // The section file has the same name on every call, so a later Posted overwrites the data of
    // an earlier one.
    testkit::WriteFile(dir_ / "base/0001_1.UUE", text);
    return r;
  }
  // A viewer for ZIP files that keeps its arguments and a copy of its file.
  void RecordingViewer() {
    // The script writes one argument per line, which shows where each argument begins and ends
    // even when it holds blanks. The copy keeps the bytes that the viewer was given.
    const std::string viewer =
        Script("view.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\ncp \"$1\" \"$0.copy\"\n");
    ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ZIP", viewer, "!.!"));
  }
};

TEST_F(PeekTest, TempFileTakesALinkAwayNotItsTarget) {
  testkit::WriteFile(dir_ / "precious", "keep");
  // The link takes the very name that PeekTempFile returns; opening it for writing without
  // removing it first would reach the file "precious".
  fs::create_symlink(dir_ / "precious", dir_ / "temp/TEMPFILE.$$$");
  ASSERT_TRUE(CreateTempFileExclusive(PeekTempFile()));
  EXPECT_FALSE(fs::is_symlink(dir_ / "temp/TEMPFILE.$$$"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "precious"), "keep");
}

TEST_F(PeekTest, PeekWithTheBuiltInDecoderHandsTheViewerTheTempFile) {
  const std::string data = "PK\x03\x04 some zip bytes \x01\x02\xff";
  // The record's name is full of shell characters, yet the arguments checked below hold the
  // temporary path alone: the name serves to find the viewer and isn't passed on.
  TIndexRecord r = Posted("A B&'$(X)'!.ZIP", data);
  RecordingViewer();
  ViewerSetup.Options = kOptBuiltInDecoderFirst;
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.args"), platform::ResolveHostPath(PeekTempFile()) + "\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), data);
  EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));
}

TEST_F(PeekTest, PeekWithTheExternalDecoder) {
  REQUIRE_PEERS("uudecode");
  const std::string data = "external bytes\n\x7f";
  TIndexRecord r = Posted("FILE.ZIP", data);
  RecordingViewer();
  // With no option set the built-in decoder is not tried, so the bytes checked below can come from
  // uudecode alone.
  ViewerSetup.Options = 0;
  ViewerConfig.DecoderName = platform::FindProgram("uudecode");
  ViewerConfig.DecoderParams = "-o %f %s";
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), data);
  EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));

  // A decoder that can't be started: the box, and no viewer.
  fs::remove(dir_ / "view.sh.copy");
  ViewerConfig.DecoderName = dir_ / "no-decoder";
  // The key has to be queued before the call, since PeekItem doesn't return until the error box is
  // answered.
  backend_.Key(kbEnter);
  PeekItem(State(), &r);
  EXPECT_TRUE(backend_.Showed("Error running decoder!"));
  EXPECT_TRUE(backend_.Showed("no-decoder"));  // the program named below
  EXPECT_FALSE(testkit::Exists(dir_ / "view.sh.copy"));
}

// Runs the three outcomes in turn: the built-in decoder succeeds and the external one stays idle;
// it fails and the external one takes over; it fails with no fallback allowed, so the user is
// asked.
TEST_F(PeekTest, TheExternalDecoderRunsAfterTheBuiltInOneOnlyWhenAsked) {
  const std::string data = "built-in bytes";
  // The external decoder notes that it ran and writes its own bytes.
  ViewerConfig.DecoderName = Script("ext.sh", "touch \"$0.ran\"\nprintf external > \"$2\"\n");
  // Expands to three arguments: "$1" is -o, "$2" the output file and "$3" the section file, which
  // is why the script above writes to "$2".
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
    // Text without uu lines makes the built-in decoder fail while section 1 still exists, so the
    // external decoder remains possible.
    if (!c.whole) testkit::WriteFile(dir_ / "base/0001_1.UUE", "no uu lines here\r\n");
    // The marks of the case before must go, or an old ext.sh.ran would pass for a run of this one.
    fs::remove(dir_ / "ext.sh.ran");
    fs::remove(dir_ / "view.sh.copy");
    ViewerSetup.Options = c.options;
    backend_.Key(kbEsc);  // "Decoding error, run viewer anyway?": No
    PeekItem(State(), &r);
    EXPECT_EQ(testkit::Exists(dir_ / "ext.sh.ran"), c.externalRuns) << c.options << c.whole;
    if (c.viewerGets) {
      EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), c.viewerGets) << c.options << c.whole;
      // No box came up in this case, so the queued Esc is still there; left in place, it would
      // answer a box of the next case.
      backend_.script.clear();
    } else {
      EXPECT_TRUE(backend_.Showed("Decoding error, run viewer anyway?"));
      EXPECT_FALSE(testkit::Exists(dir_ / "view.sh.copy"));
    }
    EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));
  }
}

// Covers the external path with MergeFirst: the sections are joined, the decoder gets the joined
// file, and both temporaries are gone at the end.
TEST_F(PeekTest, MergedSectionsReachTheDecoderByTheirRealPath) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  r.TotalSections = 2;
  r.AddSection("0001_1.UUE", 1, false, 0, 0, 1);
  r.AddSection("0001_2.UUE", 2, true, 0, 0, 1);
  testkit::WriteFile(dir_ / "base/0001_1.UUE", "one\r\n");
  testkit::WriteFile(dir_ / "base/0001_2.UUE", "two\r\n");
  // The temporary directory typed in another case than on disk.
  ViewerConfig.TempPath = dir_ / "TEMP/";
  ViewerConfig.MergeFirst = true;
  // Here "$1" is the merged file, "$2" is -o and "$3" the output, so the script's last cp plays
  // the part of decoding.
  ViewerConfig.DecoderParams = "%M -o %f";
  ViewerConfig.DecoderName =
      Script("merge.sh", "printf '%s\\n' \"$1\" > \"$0.args\"\ncp \"$1\" \"$0.merged\"\ncp \"$1\" \"$3\"\n");
  RecordingViewer();
  ViewerSetup.Options = 0;
  PeekItem(State(), &r);
  EXPECT_EQ(testkit::ReadFile(dir_ / "merge.sh.args"), dir_ / "temp/$$TEMP$$.UUE\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "merge.sh.merged"), "one\r\ntwo\r\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.sh.copy"), "one\r\ntwo\r\n");
  // An empty directory proves two removals: the merged file after the decoder and the peek's
  // temporary after the viewer.
  EXPECT_TRUE(testkit::ListDir(dir_ / "temp").empty());
}

TEST_F(PeekTest, PeekingADecodedFileViewsItAndKeepsIt) {
  TDecodedRecord d;
  d.FileName = "A B&'$(X)'!.ZIP";
  // Blanks, quotes and $( ) in the path must reach the viewer as one argument, with no shell
  // reading them on the way.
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
TEST_F(PeekTest, TheMessageViewerCarriesArgumentsAndComesFromTheProgramDirectory) {
  fs::create_directory(dir_ / "home");
  fs::create_directory(dir_ / "cwd");
  const std::string body = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir_ / "pager.args\n";
  Script("home/pager", body);
  Script("cwd/Here", body);
  setenv("VELDRIM_DIR", (dir_ / "home/").c_str(), 1);
  // The script "Here" lies in this directory, so a lookup that included the current directory
  // would find and run it.
  platform::GetEnv()->ChangeDir(dir_ / "cwd/");
  TDecodedRecord d;
  d.FileName = "A.TXT";
  d.DecodedPath = dir_ / "A.TXT";
  testkit::WriteFile(d.DecodedPath, "text");
  // The quoted part has to stay one argument: the pager is expected to see "-P a b" and then the
  // path, two lines in all.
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
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("VELDRIM_DIR");
}

TEST_F(PeekTest, PeekWithoutTheFirstSectionReportsTheError) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  // Section 1 is left out on purpose: no decoder runs, no temporary is written, and PeekItem
  // passes through the question to the check for the file.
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

TEST_F(PeekTest, MergeJoinsTheSectionsInOrderSkippingAbsentOnes) {
  TIndexRecord r("FILE.ZIP", "0001.J00", 1);
  // Added in the order 3, 1, 2, while section 2 gets no file on disk. The merge must sort them,
  // pass over the absent one and still return true.
  r.AddSection("0001_3.UUE", 3, true, 0, 0, 1);
  r.AddSection("0001_1.UUE", 1, false, 0, 0, 1);
  r.AddSection("0001_2.UUE", 2, false, 0, 0, 1);
  testkit::WriteFile(dir_ / "base/0001_1.UUE", "one\r\n");
  testkit::WriteFile(dir_ / "base/0001_3.UUE", "three\r\n");
  testkit::WriteFile(dir_ / "temp/$$TEMP$$.UUE", "leftover of an earlier run");
  ASSERT_TRUE(MergeSectionsForPeek(r));
  EXPECT_EQ(testkit::ReadFile(dir_ / "temp/$$TEMP$$.UUE"), "one\r\nthree\r\n");
}

}  // namespace
