// The built Tamsick in a temporary node: the file-request list from the
// configuration in the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/e2e/utility_run.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::WriteFile;
using Args = std::vector<std::string>;

// Both the fixture tests and the decode test compare the list byte for byte, so this head has to
// match to the last line end.
const std::string kHeader =
    ";\r\n"
    "; T-Mail freq file. Generated from VELDRIM config by Tamsick v1.0\r\n"
    "; Directories where VELDRIM puts decoded files\r\n"
    ";\r\n";

// The sysop's directory (the current one, holding veldrim.cfg) and the
// node's directories under one temporary root.
class TamsickRun : public ::testing::Test {
 protected:
  // The directory must exist before Configure writes into it and before Tamsick starts in it.
  void SetUp() override { fs::create_directories(Sysop()); }
  // The trailing slash is needed, since Frq and Configure append file names directly.
  std::string Sysop() const { return dir_ / "sysop/"; }
  std::string Frq() const { return Sysop() + "veldrim.frq"; }
  void Configure(const std::string& text) { WriteFile(Sysop() + "veldrim.cfg", text); }
  // The program directory is bin/, where the fixture puts no configuration, so the settings can
  // only come from the current directory.
  testkit::ProcResult Tamsick(const Args& env = {}) {
    return e2e::RunUtility("Tamsick", {}, dir_ / "bin/", Sysop(), env);
  }
  testkit::TempDir dir_;
};

TEST_F(TamsickRun, TheListOfEveryResultDirectory) {
  const std::string n = dir_.path();
  // The configuration below spells some of these in another case (files, GAMES, EXTRA); the list
  // must show the names as they are on disk.
  for (const char* d : {"Files", "games", "extra", "auto/FIDSOFUT.I", "auto/NET_DEV",
                        "auto/.hidden", "auto/LOCKED"})
    fs::create_directories(n + d);
  // A directory without write bits is left out of the expected list, as are the hidden one and the
  // plain file FILES.BBS under the same root.
  chmod((n + "auto/LOCKED").c_str(), 0555);
  WriteFile(n + "auto/FILES.BBS", "not a directory\r\n");
  Configure("; result directories\r\n"
            "RESULT_PATH " + n + "Files\r\n"
            "RESULTDIR FIDO.SOFT " + n + "Files/ $D+\r\n"     // the same as RESULT_PATH
            "RESULTDIR FIDO.UTIL " + n + "files\r\n"          // no trailing separator
            "ResultDir\tFIDO.GAMES\t" + n + "GAMES/\t$T\r\n"  // tabs between the words
            "INCLUDE more.cfg\r\n"
            "AUTOCREATERESULT=" + n + "auto\r\n"
            "UUE_PATH " + n + "base\r\n");
  // The included file adds to the same list. A directory that doesn't exist is still listed,
  // spelled as configured.
  WriteFile(Sysop() + "more.cfg", "RESULTDIR NET.* " + n + "EXTRA\r\nRESULTDIR NONE.* /No/Such/Dir/\r\n");
  WriteFile(Frq(), "an old list that is longer than the new one will ever be\r\n");

  auto r = Tamsick();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out,
            "* Tamsick v1.0\r\n"
            "Loading config: veldrim.cfg\r\n"
            "Loading config: more.cfg\r\n"
            "Loading autocreated areas...\r\n"
            "Writting VELDRIM.FRQ...\r\n"
            "Done\r\n");
  // The entries are in byte order, so capitals come before small letters: Files precedes auto.
  // "files" resolves to Files and merges with RESULT_PATH, while "Files/" with its separator
  // counts as another entry. That makes one missing directory, two forms of Files, two autocreated
  // areas, extra and games/, seven in all. UUE_PATH is no result directory and doesn't appear.
  EXPECT_EQ(ReadFile(Frq()), kHeader + "/No/Such/Dir/\r\n" +  //
                                 n + "Files\r\n" +             //
                                 n + "Files/\r\n" +            //
                                 n + "auto/FIDSOFUT.I\r\n" +   //
                                 n + "auto/NET_DEV\r\n" +      //
                                 n + "extra\r\n" +             //
                                 n + "games/\r\n" +            //
                                 "; Total 7 directories added.\r\n");
  // The exact listing also proves that no temporary file is left beside the new list.
  EXPECT_EQ(testkit::ListDir(Sysop()), (Args{"more.cfg", "veldrim.cfg", "veldrim.frq"}));
}

TEST_F(TamsickRun, NoDirectoriesNoList) {
  auto r = Tamsick();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Tamsick v1.0\r\nConfig file not found: veldrim.cfg\r\nDone\r\n");

  // An area without a path gives no directory, so the list isn't even started: the output has no
  // "Writting" line and no file appears.
  Configure("UUE_PATH /srv/base\r\nRESULTDIR ONLY.AREA\r\n");
  r = Tamsick();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Tamsick v1.0\r\nLoading config: veldrim.cfg\r\nDone\r\n");
  EXPECT_FALSE(testkit::Exists(Frq()));
}

TEST_F(TamsickRun, AListThatCannotBeWrittenKeepsTheOldOne) {
  Configure("RESULT_PATH /srv/dl\r\n");
  WriteFile(Frq(), "old\r\n");
  // Root writes into a directory without write bits, so the failures are
  // injected as well.
  chmod(Sysop().c_str(), 0555);
  // Each run names another step of replacing the file. Whichever fails, the exit code and message
  // are the same, the old list keeps its content and no temporary file stays behind.
  for (const char* fault : {"create:1", "write:1", "sync:1", "replace:1"}) {
    auto r = Tamsick({std::string("VELDRIM_TEST_FAULT=") + fault});
    EXPECT_EQ(r.exitCode, 255) << fault;
    EXPECT_EQ(r.out,
              "* Tamsick v1.0\r\nLoading config: veldrim.cfg\r\nWritting VELDRIM.FRQ...\r\n"
              "Cannot write VELDRIM.FRQ!\r\n")
        << fault;
    EXPECT_EQ(ReadFile(Frq()), "old\r\n");
    EXPECT_EQ(testkit::ListDir(Sysop()), (Args{"veldrim.cfg", "veldrim.frq"}));
  }
  // Without the write bit an ordinary user couldn't delete the files in here, and the temporary
  // root couldn't be cleaned up. The loop uses EXPECT, not ASSERT, so a failed check still gets to
  // this line.
  chmod(Sysop().c_str(), 0755);
}

TEST_F(TamsickRun, ASelfIncludingConfigurationEnds) {
  Configure("RESULT_PATH /srv/dl\r\nINCLUDE veldrim.cfg\r\n");
  WriteFile(Frq(), "old\r\n");
  auto r = Tamsick();
  EXPECT_EQ(r.exitCode, 255);
  std::string want = "* Tamsick v1.0\r\n";
  // Counting from 0 to 16 gives 17 loads: the configuration itself and 16 nested includes. The
  // next include is refused, and the old list stays although a RESULT_PATH had been read.
  for (int i = 0; i <= 16; ++i) want += "Loading config: veldrim.cfg\r\n";
  EXPECT_EQ(r.out, want + "Error: Include nesting too deep: veldrim.cfg\r\n");
  EXPECT_EQ(ReadFile(Frq()), "old\r\n");
}

// The area directories come from a real decode run: scan stores a file in
// each of two areas, decode puts them into directories it creates under the
// AUTOCREATERESULT root, and Tamsick lists exactly those.
TEST(TamsickAfterDecode, ListsTheAreaDirectoriesDecodeCreated) {
  // decode is a separate program that may be missing from the build; the test is then skipped, not
  // failed.
  if (!testkit::Exists(testkit::BinPath("decode"))) GTEST_SKIP() << "decode is not built";
  e2e::Node node;
  const std::string results = node.Path("results/"), areas = node.Path("areas/");
  fs::create_directories(results);
  fs::create_directories(areas);
  fs::create_directories(node.Path("temp"));
  node.Configure({"RESULT_PATH " + results, "AUTOCREATERESULT " + areas, "TEMP_PATH " + node.Path("temp/"),
                  "DECODERPARAMS %s", "DECODERNAME uudecode", "DUPECHECK NO"});
  testkit::PktBuilder b;
  int serial = 1;
  // The first element spells out the pair type because it can't be deduced from a braced list like
  // the second.
  for (const auto& [area, file] : {std::pair<std::string, std::string>{"FIDO.SOFT.UTIL", "util.txt"},
                                   {"NET_DEV", "dev.txt"}}) {
    testkit::PktMessageSpec m;
    m.subject = file;
    m.text = testkit::EchoText(area, "2:5020/1 6a00000" + std::to_string(serial++),
                               poster::PostFile(file, "data of " + file + "\r\n", 40)[0]);
    b.Message(m);
  }
  b.End();
  b.WriteTo(node.Inbound() + "00000001.PKT");
  WriteFile(node.Path("COMPRESS.LST"), "");
  auto s = node.Scan();
  ASSERT_EQ(s.exitCode, 0) << s.out;
  // Decode gets the same fixed clock on each run and UTC, so its result doesn't depend on when or
  // where the test runs.
  auto d = testkit::RunProcess(testkit::BinPath("decode"), {"/RUN", "-NoColor"},
                               {"VELDRIM_DIR=" + node.Dir(), std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock,
                                "TZ=UTC"},
                               node.Dir());
  ASSERT_EQ(d.exitCode, 0) << d.out;
  // The directory name is a short form of the area name: FIDSOFUT.I matches the first three
  // letters of FIDO, SOFT and UTIL with a dot after the eighth character. NET_DEV has no dots and
  // stays whole. If this fails, the fault lies with decode and the Tamsick checks below would mean
  // nothing.
  ASSERT_EQ(testkit::ListDir(areas), (Args{"FIDSOFUT.I", "NET_DEV"})) << d.out;
  // A plain file in the autocreate root must not be taken for an area.
  WriteFile(areas + "NOTES.TXT", "a file among the areas\r\n");

  auto r = e2e::RunUtility("Tamsick", {}, node.Dir(), node.Dir());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Two areas and RESULT_PATH make three. RESULT_PATH keeps its configured trailing slash, while
  // the directories found under the root get none.
  EXPECT_EQ(ReadFile(node.Dir() + "veldrim.frq"), kHeader + areas + "FIDSOFUT.I\r\n" + areas +
                                                      "NET_DEV\r\n" + results +
                                                      "\r\n; Total 3 directories added.\r\n");
}

}  // namespace
