// Glimmer in tmux on a base made by the real scan, running the outside
// programs a sysop sets up: Decode to through the real decode with the
// list loaded again, Write to into a pipe that a slow reader drains while
// the progress window stands, the file viewer's Enter peeking through the
// real sharutils uudecode into a viewer picked by hand; and the dupes search.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// The boxes of the Options dialog in their order.
enum OptionBox {
  kBoxManualViewerSelect = 4,
  kBoxBuiltInDecoderFirst = 7,
  kBoxReloadAfterDecoding = 11,
};

// The first start's Options dialog (after the misconfiguration box) with
// the given boxes toggled, closed with OK.
void SetOptionsOnFirstStart(testkit::TmuxSession& t, std::vector<int> toggles,
                            const std::vector<std::string>& shown) {
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Save options on exit"));
  std::sort(toggles.begin(), toggles.end());
  int at = 0;
  for (int box : toggles) {
    for (; at < box; ++at) t.Keys({"Down"});
    t.Keys({"Space"});
  }
  for (const std::string& text : shown) ASSERT_TRUE(t.WaitFor(text));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Save options on exit", true));
}

class GlimmerProgramsTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
    node_.ConfigureDecoder({"COPYDESCRIPTION INDEX " + node_.Path("desc/"), "DECODERNAME uudecode"});
    fs::create_directories(node_.Files());
  }
  void Post(const std::vector<e2e::Posting>& postings) {
    auto r = node_.PostAndScan(postings);
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  // Only the given sections (numbered from 1) of name posted into
  // FILES.UUE, in a packet of their own, and scanned.
  void PostSections(const std::string& name, const std::string& data, size_t lines,
                    const std::vector<size_t>& which, int packet) {
    const auto bodies = poster::PostFile(name, data, lines);
    testkit::PktBuilder b;
    for (size_t n : which) {
      testkit::PktMessageSpec m;
      m.subject = name;
      m.from = "Poster";
      m.text = testkit::EchoText("FILES.UUE", "2:5020/1 " + std::to_string(0x6b000000 + n), bodies[n - 1]);
      b.Message(m);
    }
    b.End();
    b.WriteTo(node_.Inbound() + "0000000" + std::to_string(packet) + ".pkt");
    auto r = node_.Scan();
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  // Glimmer with the built decode first on PATH; env holds further VAR=value words.
  void Start(testkit::TmuxSession& t, const std::vector<int>& toggles,
             const std::vector<std::string>& shown = {}, const std::string& env = "") {
    const std::string built = fs::path(testkit::BinPath("decode")).parent_path().string();
    e2e::LaunchGlimmer(t, node_.Dir(), env + " PATH=" + built + ":$PATH", "2026-11-30 12:00:00");
    ASSERT_NO_FATAL_FAILURE(SetOptionsOnFirstStart(t, toggles, shown));
    ASSERT_TRUE(t.WaitFor("Base: " + node_.Base()));
  }
  e2e::DecodeNode node_;
};

// F6 into a directory made for it (its name holds a blank) with Update
// FILES.BBS and Erase uue: the real decode places the file and its line
// there, and with "Reload after decoding" the whole base is loaded again,
// which shows the decoded file and an index that came meanwhile.
TEST_F(GlimmerProgramsTmuxTest, DecodeToANewDirectoryReloadsTheBase) {
  const std::string data = poster::SampleData(30000, 1);
  ASSERT_NO_FATAL_FAILURE(Post({e2e::Posting("REAL.ZIP", data, "FILES.UUE", 200)}));
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t, {kBoxReloadAfterDecoding}, {"[X] Reload after decoding"}));
  ASSERT_TRUE(t.WaitFor("REAL.ZIP"));

  // An index that scan wrote after the list was loaded.
  TIndexRecord late("LATE.ZIP", "LATE.J00", 1);
  late.Area = "OTHER.AREA";
  late.TotalSections = 2;
  late.AddSection("LATE0001.UUE", 1, false, 0, 0, 0);
  ASSERT_NO_FATAL_FAILURE(e2e::StoreIndexFile(node_.Base() + "LATE.J00", late));

  const std::string dest = node_.Path("New Files/");
  fs::create_directory(dest);
  t.Keys({"F6"});
  ASSERT_TRUE(t.WaitFor("Decode 1 file(s) with total size"));
  t.Text(dest);
  t.Keys({"Tab"});
  t.Keys({"Space"});  // Erase uue after decoding; Update FILES.BBS is on already
  ASSERT_TRUE(t.WaitFor("[X] Erase uue after decoding"));
  EXPECT_TRUE(t.WaitFor("[X] Update FILES.BBS"));
  t.Keys({"Enter"});

  ASSERT_TRUE(t.WaitFor("LATE.ZIP"));
  ASSERT_TRUE(t.WaitFor("Base: " + node_.Base()));
  EXPECT_EQ(testkit::ReadFile(dest + "REAL.ZIP"), data);
  EXPECT_EQ(e2e::FileLines(dest + "FILES.BBS"),
            std::vector<std::string>{"REAL.ZIP     Decoded by veldrim. No comments... ;)"});
  EXPECT_FALSE(testkit::Exists(node_.Files() + "REAL.ZIP"));
  EXPECT_FALSE(testkit::Exists(node_.Path("_decode_.$$$")));
  // The sections went; the decoded file stands in the list in their place.
  EXPECT_EQ(testkit::ListDir(node_.Base()), (std::vector<std::string>{"LATE.J00", "VELDRIM.LCK"}));
  std::string s = t.Screen();
  EXPECT_NE(s.find("REAL.ZIP     FILES.UUE                           29k [000/004]"), std::string::npos)
      << s;
  EXPECT_NE(s.find("[ " + dest + "REAL.ZIP"), std::string::npos) << s;
  EXPECT_NE(s.find("LATE.ZIP     OTHER.AREA"), std::string::npos) << s;

  // F8 on the decoded file: its queue file and the file itself go.
  ASSERT_EQ(testkit::ListDir(node_.Path("desc/")).size(), 1u);
  t.Keys({"F8"});
  ASSERT_TRUE(t.WaitFor("Delete all selected files?"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("[0001/0001]"));
  EXPECT_FALSE(testkit::Exists(dest + "REAL.ZIP"));
  EXPECT_TRUE(testkit::ListDir(node_.Path("desc/")).empty());
  EXPECT_TRUE(testkit::Exists(node_.Base() + "LATE.J00"));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
  // The destination is kept as typed.
  EXPECT_NE(testkit::ReadFile(node_.Path("GLIMMER.STP")).find(dest), std::string::npos);
}

// Alt-F4 into a named pipe: the writing blocks once the pipe is full, so
// "Writting, wait..." stands until the reader drains it; what it read is
// the posted file for the real uudeview.
TEST_F(GlimmerProgramsTmuxTest, WriteToShowsItsProgressAndUudeviewDecodesTheFile) {
  REQUIRE_PEERS("uudeview", "mkfifo");
  const std::string data = poster::SampleData(150000, 2);
  ASSERT_NO_FATAL_FAILURE(Post({e2e::Posting("BIG.ZIP", data, "FILES.UUE", 400)}));
  const std::string pipe = node_.Path("sections.pipe");
  ASSERT_EQ(testkit::RunProcess("mkfifo", {pipe}).exitCode, 0);
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t, {}));
  ASSERT_TRUE(t.WaitFor("BIG.ZIP"));

  t.Keys({"M-F4"});
  ASSERT_TRUE(t.WaitFor("Write sections to file"));
  EXPECT_TRUE(t.WaitFor("BIG.UUE"));
  t.Text(pipe);
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Writting, wait..."));
  auto drained = testkit::RunProcess("cat", {pipe});
  ASSERT_EQ(drained.exitCode, 0);
  ASSERT_TRUE(t.WaitFor("Writting, wait...", true));
  EXPECT_TRUE(t.WaitFor("Base: " + node_.Base()));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));

  testkit::WriteFile(node_.Path("written.uue"), drained.out);
  fs::create_directory(node_.Path("out"));
  auto r = testkit::RunProcess("uudeview", {"-i", "-p", node_.Path("out/"), node_.Path("written.uue")});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(testkit::ReadFile(node_.Path("out/BIG.ZIP")), data);
}

// Enter in the file viewer peeks: with the built-in decoder off and manual
// viewer selection on, the real uudecode decodes the section into the
// temporary file and the viewer chosen from the list gets it as one word
// after its template's.
TEST_F(GlimmerProgramsTmuxTest, EnterInTheViewerPeeksThroughUudecodeAndAChosenViewer) {
  REQUIRE_PEERS("uudecode");
  const std::string data = poster::SampleData(2000, 3);
  ASSERT_NO_FATAL_FAILURE(Post({e2e::Posting("ONE.ZIP", data, "FILES.UUE", 400)}));
  fs::create_directories(node_.Path("bin"));
  // Each viewer keeps what it was given and records how it was started.
  for (const char* name : {"aview", "bview"}) {
    const std::string path = node_.Path(std::string("bin/") + name);
    testkit::WriteFile(path, "#!/bin/sh\ncp \"$2\" " + node_.Path(std::string("seen.") + name) +
                                 "\nexec " + testkit::RecorderPath() + " \"$@\"\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  testkit::WriteFile(node_.Path("vcview.ext"),
                     "ZIP " + node_.Path("bin/aview") + " -z !.!\r\nTXT " + node_.Path("bin/bview") +
                         " -v !.!\r\n");
  const std::string recorded = node_.Path("viewer.runs");
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t, {kBoxManualViewerSelect, kBoxBuiltInDecoderFirst},
                                {"[X] Manual viewer select", "[ ] Build-in decoder first"},
                                "RECORD_ARGS_FILE=" + recorded));
  ASSERT_TRUE(t.WaitFor("ONE.ZIP"));

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("section 1 of file ONE.ZIP"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Select viewer for 'ONE.ZIP'"));
  std::string s = t.Screen();
  EXPECT_NE(s.find("ZIP  " + node_.Path("bin/aview")), std::string::npos) << s;
  EXPECT_NE(s.find("TXT  " + node_.Path("bin/bview")), std::string::npos) << s;
  t.Keys({"Down"});
  t.Keys({"Enter"});
  ASSERT_TRUE(e2e::WaitForFile(recorded));
  // Back in the file viewer, on the same section.
  ASSERT_TRUE(t.WaitFor("section 1 of file ONE.ZIP"));
  auto runs = testkit::RecordedRuns(recorded);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 1, runs[0].end()),
            (std::vector<std::string>{"-v", node_.Temp() + "TEMPFILE.$$$"}));
  EXPECT_EQ(testkit::ReadFile(node_.Path("seen.bview")), data);
  EXPECT_FALSE(testkit::Exists(node_.Path("seen.aview")));
  EXPECT_FALSE(testkit::Exists(node_.Temp() + "TEMPFILE.$$$"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("section 1 of file ONE.ZIP", true));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

// With Glimmer open the real scan adds the missing section to an index:
// a comment typed on the old record lands on the index as scan left it,
// which keeps the new section, and the next start shows all three.
TEST_F(GlimmerProgramsTmuxTest, AnIndexThatScanChangedIsNotOverwritten) {
  const std::string data = poster::SampleData(20000, 4);
  ASSERT_NO_FATAL_FAILURE(PostSections("PART.ZIP", data, 200, {1, 2}, 1));
  testkit::TmuxSession t;
  ASSERT_NO_FATAL_FAILURE(Start(t, {}));
  ASSERT_TRUE(t.WaitFor("PART.ZIP"));
  ASSERT_TRUE(t.WaitFor("[002/???]"));

  ASSERT_NO_FATAL_FAILURE(PostSections("PART.ZIP", data, 200, {3}, 2));
  t.Keys({"S-F2"});
  t.Text("typed comment");
  t.Keys({"Enter"});
  std::unique_ptr<TIndexRecord> r;
  for (int i = 0; i < 200 && !(r && r->Comment == "typed comment"); ++i) {
    usleep(50000);
    platform::BufStream in(node_.Base() + "PART.j00", platform::OpenMode::kRead);
    r = TIndexRecord::Load(in);
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Sections.size(), 3u);
  EXPECT_EQ(r->Comment, "typed comment");
  EXPECT_EQ(t.Screen().find("Can't update file"), std::string::npos) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));

  // Again: the file's three sections.
  t.Text("clear");
  t.Keys({"Enter"});
  const std::string built = fs::path(testkit::BinPath("decode")).parent_path().string();
  e2e::LaunchGlimmer(t, node_.Dir(), "PATH=" + built + ":$PATH", "2026-11-30 12:00:00");
  ASSERT_TRUE(t.WaitFor("[003/003]"));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

// The dupes search over a base where two posts share a size: the default
// criteria (name and size) find nothing, no box at all is refused, and by
// size alone the sub-list holds the two, in comment mode 4 while it stands.
TEST(GlimmerDupesTmuxTest, SearchDupesByTheChosenCriteria) {
  REQUIRE_PEERS("tmux");
  testkit::TempDir dir;
  e2e::MakeGlimmerHome(dir, {});
  auto index = [&](const std::string& name, const std::string& indexName, const std::string& area,
                   int32_t bytes) {
    TIndexRecord r(name, indexName, 1);
    r.Area = area;
    r.TotalSections = 1;
    r.AddSection("S", 1, true, 0, 0, 0);
    r.TotalBytes = bytes;
    r.IsComplete();
    e2e::StoreIndexFile(dir / ("base/" + indexName), r);
  };
  index("ALPHA.ZIP", "0001.J00", "AREA.A", 20480);
  index("BETA.ZIP", "0002.J00", "AREA.B", 20480);
  index("GAMMA.ZIP", "0003.J00", "AREA.C", 90000);
  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, dir.path());
  ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
  ASSERT_TRUE(t.WaitFor("GAMMA.ZIP"));

  t.Keys({"M-F7"});
  ASSERT_TRUE(t.WaitFor("Check filter"));
  EXPECT_TRUE(t.WaitFor("[X] FileName"));
  EXPECT_TRUE(t.WaitFor("[X] Total size (Kb)"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Duplicated files not found."));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Duplicated files not found.", true));

  t.Keys({"M-F7"});
  ASSERT_TRUE(t.WaitFor("Check filter"));
  t.Keys({"Space"});
  t.Keys({"Down"});
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("[ ] Total size (Kb)"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("At least one option must be"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Check filter"));
  EXPECT_TRUE(t.WaitFor("[ ] FileName"));
  t.Keys({"Down"});
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("[X] Total size (Kb)"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Dupes:"));
  std::string s = t.Screen();
  EXPECT_NE(s.find("ALPHA.ZIP"), std::string::npos) << s;
  EXPECT_NE(s.find("BETA.ZIP"), std::string::npos) << s;
  EXPECT_EQ(s.find("GAMMA.ZIP"), std::string::npos) << s;
  EXPECT_NE(s.find("[Mode4]"), std::string::npos) << s;
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("Dupes:", true));
  EXPECT_TRUE(t.WaitFor("GAMMA.ZIP"));
  EXPECT_TRUE(t.WaitFor("[ ][Mode1]"));
  ASSERT_NO_FATAL_FAILURE(e2e::LeaveGlimmer(t));
}

}  // namespace
