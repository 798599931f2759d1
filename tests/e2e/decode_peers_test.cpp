// The built decode with the outside programs it drives: sharutils uudecode
// and uudeview as external decoders, the archivers of COMPRESS.LST, and the
// dupe checks against the dupe base and the destination.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"
#include "tests/testkit/archive_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;
using e2e::DecodeNode;
using e2e::FileLines;
using testkit::ReadFile;

// The members of an archive as its own tool lists them, one name a line.
std::string ZipListing(const std::string& path) {
  return testkit::RunProcess(e2e::Tool("unzip"), {"-Z1", path}).out;
}

TEST(DecodePeers, SharutilsThenUudeviewOnTheMergedSections) {
  REQUIRE_PEERS("uudecode", "uudeview");
  DecodeNode node;
  node.ConfigureDecoder({"INTERNALDECODER NO", "DECODERNAME uudecode.exe",
                         "ALTDECODERNAME uudeview", "ALTDECODERPARAMS -i -o %M -q"});
  const std::string one = "one section only\r\n", multi = poster::SampleData(30000, 5);
  ASSERT_EQ(node.PostAndScan({{"ONE.TXT", one}, {"MULTI.BIN", multi, "FILES.UUE", 200}}).exitCode, 0);

  auto r = node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(ReadFile(node.Files() + "ONE.TXT"), one);
  EXPECT_TRUE(ReadFile(node.Files() + "MULTI.BIN") == multi);
  EXPECT_TRUE(Contains(r.out, "Running external decoder 'uudecode'...")) << r.out;
  // uudecode sees only the first of the sections; uudeview gets them merged.
  EXPECT_TRUE(Contains(r.out, "\r\nStandard decoder error - running alternative decoder...\r\n"));
  EXPECT_TRUE(Contains(r.out, "Running external decoder 'uudeview'...")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Ok: 2, Bad: 0")) << r.out;
  EXPECT_TRUE(Contains(ReadFile(node.Log()), "External 'uudecode', ErrorLevel: "));
  EXPECT_EQ(testkit::ListDir(node.Temp()), std::vector<std::string>{}) << "merged file removed";
}

// A decoder that writes part of the file and fails: what it wrote under
// the output name in TEMP_PATH goes with the failure. In a shared TEMP_PATH
// the run's own directory in it goes too.
TEST(DecodePeers, AFailedDecoderLeavesNothingInTempPath) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared TEMP_PATH" : "TEMP_PATH of the node's own");
    DecodeNode node;
    if (shared) fs::permissions(node.Temp(), fs::perms::all | fs::perms::sticky_bit);
    const std::string decoder = node.Dir() + "halfdecode";
    testkit::WriteFile(decoder, "#!/bin/sh\nprintf half > \"$2\"\nexit 3\n");
    fs::permissions(decoder, fs::perms::owner_all);
    node.ConfigureDecoder({"INTERNALDECODER NO", "DECODERNAME " + decoder});
    ASSERT_EQ(node.PostAndScan({{"HALF.BIN", poster::SampleData(3000, 4)}}).exitCode, 0);
    auto r = node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()});
    EXPECT_TRUE(Contains(r.out, "Error running external decoder!")) << r.out;
    EXPECT_EQ(testkit::ListDir(node.Temp()), std::vector<std::string>{});
    EXPECT_FALSE(testkit::Exists(node.Files() + "HALF.BIN"));
  }
}

// A COMPRESS.LST with a repacker of the tests in the default block: it
// turns an ARJ into a ZIP of the same members.
void WriteArchivers(const DecodeNode& node) {
  const std::string repacker = node.Dir() + "arj2zip";
  testkit::WriteFile(repacker,
                     "#!/bin/sh\n"
                     "set -e\n"
                     "work=$(mktemp -d)\n"
                     "cd \"$work\"\n"
                     "arj e -y \"$1\" >/dev/null\n"
                     "zip -q -j \"${1%.*}.ZIP\" *\n"
                     "cd / && rm -rf \"$work\"\n");
  fs::permissions(repacker, fs::perms::owner_all);
  testkit::WriteFile(node.Dir() + "COMPRESS.LST",
                     "ARCHIVER ZIP DEFAULT\r\n"
                     "  UNPACK unzip -o -j -C -qq %S %Z -d %D\r\n"
                     "  PACK zip -j -q %S %D\r\n"
                     "  REPACK " + repacker + " %D\r\n"
                     "END\r\n"
                     "ARCHIVER ARJ\r\n"
                     "  UNPACK arj e -y %S %D %Z\r\n"
                     "  PACK arj a -y -e %S %D\r\n"
                     "END\r\n"
                     "ARCHIVER LZH\r\n"
                     "  UNPACK lha xfqw=%D %S file_id.diz\r\n"
                     "  PACK false %S %D\r\n"
                     "END\r\n");
}

TEST(DecodePeers, ArchiversReadDizAddDescriptorsPackAndRepack) {
  REQUIRE_PEERS("zip", "unzip", "arj", "lha");
  testkit::TempDir work;
  testkit::WriteFile(work / "FILE_ID.DIZ", "Packed with care\r\n");
  testkit::WriteFile(work / "prog.exe", poster::SampleData(4000, 6));
  testkit::RunProcess(e2e::Tool("zip"), {"-j", "-q", work / "GAME.ZIP", work / "FILE_ID.DIZ",
                                         work / "prog.exe"});
  testkit::RunProcess(e2e::Tool("arj"),
                      {"a", "-y", "-e", work / "TOOLS.ARJ", "FILE_ID.DIZ", "prog.exe"}, {},
                      work.path());
  const std::string lzh = testkit::BuildLzhArchive({{"FILE_ID.DIZ", "Lha inside\r\n"}});
  const std::string game = ReadFile(work / "GAME.ZIP"), tools = ReadFile(work / "TOOLS.ARJ");
  ASSERT_FALSE(game.empty() || tools.empty());

  DecodeNode node;
  WriteArchivers(node);
  // DIZ out of all three; TOOLS.ARJ repacked; the descriptor into every
  // file of the rule's area, a plain text into a new ZIP.
  node.ConfigureDecoder({"DIZINFO YES", "UPDATEFILESBBS YES", "REARCHKNOWN YES",
                         "RESULTDIR PACKED.UUE " + node.Path("files/uue/") + " $MDC"});
  ASSERT_EQ(node.PostAndScan({{"GAME.ZIP", game},
                              {"TOOLS.ARJ", tools},
                              {"NODE.LZH", lzh},
                              {"NOTES.TXT", "plain notes\r\n", "PACKED.UUE"},
                              {"SAVED.ZIP", game, "PACKED.UUE", 400, "saved"}})
                .exitCode,
            0);
  const std::vector<std::string> tempBefore = testkit::ListDir(node.Temp());
  // SAVED.ZIP is GAME.ZIP again: -C keeps the dupe check out of this.
  auto r = node.Decode({"-Run", "-NoColor", "-C", "-L" + node.ReadyList()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Nothing the run made stays in TEMP_PATH: not the repacker's source,
  // the descriptors, nor what the unpackers extracted.
  EXPECT_EQ(testkit::ListDir(node.Temp()), tempBefore);
  EXPECT_TRUE(Contains(r.out, "Repacking with '" + node.Dir() + "arj2zip'...Ok\r\n")) << r.out;

  auto list = FileLines(node.Files() + "FILES.BBS");
  for (const char* line : {"GAME.ZIP     Packed with care", "TOOLS.ZIP    Packed with care",
                           "NODE.LZH     Lha inside"})
    EXPECT_NE(std::find(list.begin(), list.end(), line), list.end()) << line;
  EXPECT_TRUE(ReadFile(node.Files() + "GAME.ZIP") == game);
  EXPECT_FALSE(testkit::Exists(node.Files() + "TOOLS.ARJ")) << "repacked";
  EXPECT_EQ(ZipListing(node.Files() + "TOOLS.ZIP"), "FILE_ID.DIZ\nprog.exe\n");
  EXPECT_TRUE(Contains(r.out, "DiZ: 4")) << r.out;

  const std::string uue = node.Path("files/uue/");
  EXPECT_EQ(ZipListing(uue + "SAVED.ZIP"), "FILE_ID.DIZ\nprog.exe\nSAVED.UD\n");
  EXPECT_FALSE(testkit::Exists(uue + "NOTES.TXT")) << "packed into a new archive";
  EXPECT_EQ(ZipListing(uue + "NOTES.ZIP"), "NOTES.TXT\nNOTES.UD\n");
  auto unpacked = testkit::RunProcess(e2e::Tool("unzip"), {"-p", uue + "NOTES.ZIP", "NOTES.TXT"});
  EXPECT_EQ(unpacked.out, "plain notes\r\n");
}

TEST(DecodePeers, DupesByContentAndByTheFileInPlace) {
  DecodeNode node;
  node.ConfigureDecoder({"DUPECHECK MOVE"});
  const std::string data = poster::SampleData(5000, 8);
  ASSERT_EQ(node.PostAndScan({{"FIRST.BIN", data}, {"SECOND.BIN", data}}).exitCode, 0);
  auto r = node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(ReadFile(node.Files() + "FIRST.BIN") == data);
  EXPECT_FALSE(testkit::Exists(node.Files() + "SECOND.BIN"));
  EXPECT_TRUE(ReadFile(node.Dupes() + "SECOND.BIN") == data);
  EXPECT_TRUE(Contains(r.out, "CRC Dupecheck: Dupe moved.\r\n")) << r.out;
  EXPECT_TRUE(Contains(ReadFile(node.Log()), "$ 12:00:00  Dupe moved: SECOND.BIN\r\n"));
  int flagged = 0;
  for (const auto& [name, index] : e2e::LoadIndexes(node.Base())) {
    ASSERT_TRUE(index) << name;
    if (index->FileName != "SECOND.BIN") continue;
    EXPECT_EQ(index->Dupe, 1);
    EXPECT_EQ(index->DupeMoved, 1);
    ++flagged;
  }
  EXPECT_EQ(flagged, 1);

  // The indexes stay in the base; the first decoded again without the dupe
  // base finds its file in place, compared and the same.
  const std::string first = node.Path("first.lst");
  testkit::WriteFile(first, FileLines(node.ReadyList()).at(0) + "\r\n");
  auto again = node.Decode({"-Run", "-NoColor", "-C", "-L" + first});
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(Contains(again.out, "Comparing dupe... match Ok, ignored.\r\n")) << again.out;
  EXPECT_EQ(testkit::ListDir(node.Files()), (std::vector<std::string>{"FIRST.BIN", "uue"}));
}

}  // namespace
