// The real road of posted files: archives and plain files uuencoded by
// sharutils, cut into sections over several messages written by crashwrite,
// tossed and exported by crashmail, read by the built scan, then decoded by
// the built decode from the ready list into the download areas, with file
// lists, TIC files, the report message, queue files, the last-decoded list
// and a process list.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"
#include "tests/testkit/archive_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;
using e2e::DecodeNode;
using e2e::FileLines;
using testkit::ReadFile;

// Both tests build the whole Fixture and send it through PostEverything, so they share one list of
// tools.
#define REQUIRE_ROAD_PEERS() \
  REQUIRE_PEERS("uuencode", "zip", "unzip", "arj", "lha", "crashmail", "crashwrite")

// The result is eight upper-case digits with leading zeros, so a CRC of 0x1A2B gives "00001A2B";
// the Crc field of a TIC is compared with it as text.
std::string Crc32Hex(const std::string& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08lX", crc);
  return hex;
}

// Reads a 16-bit number stored low byte first: the bytes 9C 13 give 0x139C, which is 5020. The
// casts to unsigned char keep a byte above 0x7F from turning negative and spoiling the high half.
// The caller must make sure that at + 1 lies inside the string.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}
// Cuts a fixed-width field at its first NUL. A field filled to its full width has none, and then
// find returns npos and the whole width is kept.
std::string Field(const std::string& bytes, size_t at, size_t width) {
  std::string f = bytes.substr(at, width);
  return f.substr(0, f.find('\0'));
}

// The posted files, made by the real archivers where they can pack.
struct Fixture {
  std::map<std::string, std::string> files;  // posted name -> bytes
  // The road test spells these lines out again in its checks of FILES.BBS, the Ldesc fields and
  // the report, so a change here must be made there too.
  const std::string diz = "Space game of the year\r\nFor two players\r\n";
  const std::string lzhDiz = "Nodelist tools\r\n";

  Fixture() {
    testkit::TempDir work;
    testkit::WriteFile(work / "FILE_ID.DIZ", diz);
    testkit::WriteFile(work / "game.exe", poster::SampleData(50000, 11));
    // -j stores bare names, which puts FILE_ID.DIZ at the top of the archive and not under the
    // path of the work directory.
    testkit::RunProcess(e2e::Tool("zip"), {"-j", "-q", work / "GAME.ZIP", work / "FILE_ID.DIZ",
                                           work / "game.exe"});
    files["GAME.ZIP"] = ReadFile(work / "GAME.ZIP");
    testkit::WriteFile(work / "tool.txt", "a tool\r\n");
    // This archive holds no FILE_ID.DIZ, so its entry in FILES.BBS must fall back to the "No
    // comments" text.
    testkit::RunProcess(e2e::Tool("arj"), {"a", "-y", "-e", work / "TOOLS.ARJ", work / "tool.txt"},
                        {}, work.path());
    files["TOOLS.ARJ"] = ReadFile(work / "TOOLS.ARJ");
    files["NODETOOL.LZH"] = testkit::BuildLzhArchive(
        {{"FILE_ID.DIZ", lzhDiz}, {"NODETOOL.EXE", poster::SampleData(3000, 12)}});
    files["README.TXT"] = "Read me first.\r\nThen the rest.\r\n";
    // PostEverything picks this entry out by name to cut it with 900 instead of 40, so the name
    // has to stay the same in both places.
    files["BIG.BIN"] = poster::SampleData(3 << 20, 13);
  }
  bool Ok() const {
    for (const auto& [name, data] : files)
      if (data.empty()) return false;
    return true;
  }
};

// Posts every fixture file but the netmail one through crashwrite and
// crashmail into the node's inbound; the netmail comes in a packet of ours.
void PostEverything(const DecodeNode& node, const Fixture& f, const std::string& netmailName) {
  e2e::CrashmailNode uplink;
  for (const auto& [name, data] : f.files) {
    if (name == netmailName) continue;
    // Sections count from 1 in the subject: the first of three sections of GAME.ZIP is posted as
    // "GAME.ZIP [1/3]".
    auto sections = e2e::SharutilsSections(name, data, name == "BIG.BIN" ? 900 : 40);
    for (size_t i = 0; i < sections.size(); ++i)
      uplink.Write("Ivan Poster", name + " [" + std::to_string(i + 1) + "/" +
                                      std::to_string(sections.size()) + "]",
                   sections[i]);
  }
  auto packets = uplink.Export(node.Inbound());
  ASSERT_TRUE(uplink.Ok()) << uplink.Log();
  ASSERT_FALSE(packets.empty());

  testkit::PktBuilder b;
  testkit::PktMessageSpec m;
  m.to = "SysOp";
  m.from = "Boris Sysop";
  m.subject = netmailName;
  m.destNode = 100;
  // Only section 0 is sent, so the netmail file must fit in one. README.TXT does: its 32 bytes
  // make a single uuencoded line, which holds up to 45.
  m.text = testkit::NetmailText("2:5020/1 7b000001",
                                e2e::SharutilsSections(netmailName, f.files.at(netmailName), 40)[0]);
  b.Message(m).End();
  b.WriteTo(node.Inbound() + "0000netm.pkt");
  auto scan = node.Scan();
  ASSERT_EQ(scan.exitCode, 0) << scan.out;
}

// The configuration both runs share: download areas by a rule and by
// autocreation, both file lists, archivers, queue files, the report, the
// last-decoded list and a process list that records its arguments.
std::vector<std::string> RoadConfig(const DecodeNode& node) {
  // copy_file throws when the target exists, so this function can be called only once for a node.
  fs::copy_file(std::string(VELDRIM_SOURCE_DIR) + "/examples/COMPRESS.LST",
                node.Dir() + "COMPRESS.LST");
  testkit::WriteFile(node.Dir() + "process.lst",
                     "PROCESS Recorder\r\nRUN " + testkit::BinPath("../tests/tools/record_args") +
                         "\r\nOPT %S\r\nFILE *.*\r\nEND\r\n");
  // These are only lines of text so far; a test can still add its own, such as TICMODE, before it
  // hands them to ConfigureDecoder.
  return {"RESULTDIR FILES.UUE " + node.Path("files/uue/") + " $MF*.ZIP",
          "AUTOCREATERESULT " + node.Path("areas/"),
          "UPDATEFILESBBS YES",
          "UPDATEDESCRIPTION YES",
          "DIZINFO YES",
          "POSTSTAT MSG 2:5020/100.5 " + node.Netmail(),
          "COPYDESCRIPTION INDEX " + node.Path("desc/"),
          "LASTDECODEDLIST " + node.Path("last.lst"),
          "PROCESSFILE " + node.Dir() + "process.lst",
          "TICPASSWORD SECRET",
          "TICAREANAME UUEFILES FILES.UUE"};
}

// Splits each line at its first blank and keeps the rest as it is, trailing blanks included. Of
// two lines "Ldesc a" and "Ldesc b" the first is found under "Ldesc" and the second under
// "Ldesc#2"; a third would replace the second.
std::map<std::string, std::string> TicFields(const std::string& path) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : FileLines(path)) {
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    if (fields.count(key)) key += "#2";  // Ldesc lines repeat
    fields[key] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return fields;
}

TEST(DecodeRoad, CrashmailToDownloadAreasWithHatchTics) {
  REQUIRE_ROAD_PEERS();
  Fixture f;
  ASSERT_TRUE(f.Ok());
  DecodeNode node;
  auto config = RoadConfig(node);
  fs::copy_file(std::string(VELDRIM_SOURCE_DIR) + "/examples/HATCH.TPL", node.Dir() + "HATCH.TPL");
  config.push_back("TICMODE HATCH 2:5020/100 " + node.Path("tic/"));
  node.ConfigureDecoder(config);
  PostEverything(node, f, "README.TXT");
  auto ready = FileLines(node.ReadyList());
  // One ready entry stands for one whole file, however many sections it came in. Checked before
  // the decoder runs, so that a loss on the way in is not taken for a decoding error.
  ASSERT_EQ(ready.size(), f.files.size());

  const std::string recorded = node.Path("recorded.txt");
  auto r = node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()},
                       {"RECORD_ARGS_FILE=" + recorded});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // All five files decode, but README.TXT came by netmail and has no area, which leaves four TICs
  // and four redirections. The two DIZ files are those of GAME.ZIP and NODETOOL.LZH.
  EXPECT_TRUE(Contains(r.out, "Scnd: 5, Ok: 5, Bad: 0, Inc: 0, Inv: 0, TIC(s): 4, Redir: 4, DiZ: 2"))
      << r.out;

  // Each file byte for byte where its rule, its area or the netmail sends it.
  const std::string uue = node.Path("files/uue/"), area = node.Path("areas/FILESUUE/");
  // Only GAME.ZIP matches the rule's *.ZIP mask; the other echomail files go to the autocreated
  // directory, named after FILES.UUE without its dot.
  const std::map<std::string, std::string> where = {
      {"GAME.ZIP", uue},        {"TOOLS.ARJ", area}, {"NODETOOL.LZH", area},
      {"BIG.BIN", area},        {"README.TXT", node.Files()}};
  for (const auto& [name, dir] : where)
    EXPECT_TRUE(ReadFile(dir + name) == f.files.at(name)) << dir + name;

  // The file lists: FILES.BBS takes FILE_ID.DIZ where the archive has one;
  // DESCRIPT.ION takes the description when the DIZ starts with a word.
  const std::string noComment = "Decoded by veldrim. No comments... ;)";
  // Names are padded to 12 columns and followed by a blank, and a further line of the description
  // starts with '>'.
  EXPECT_EQ(FileLines(uue + "FILES.BBS"),
            (std::vector<std::string>{"GAME.ZIP     Space game of the year", ">For two players"}));
  EXPECT_EQ(FileLines(uue + "DESCRIPT.ION"), std::vector<std::string>{"GAME.ZIP " + noComment});
  // Three files share this list, and each line is searched for on its own, so the order of
  // decoding doesn't matter.
  auto areaList = FileLines(area + "FILES.BBS");
  for (const std::string& line : {std::string("NODETOOL.LZH Nodelist tools"), "TOOLS.ARJ    " + noComment,
                                  "BIG.BIN      " + noComment})
    EXPECT_NE(std::find(areaList.begin(), areaList.end(), line), areaList.end()) << line;
  EXPECT_EQ(FileLines(node.Files() + "FILES.BBS"),
            std::vector<std::string>{"README.TXT   " + noComment});

  // Hatch TICs in the TIC directory, with the password.
  auto tics = testkit::ListDir(node.Path("tic/"));
  ASSERT_EQ(tics.size(), 4u) << "netmail has no TIC area";
  bool sawGame = false;
  for (const std::string& tic : tics) {
    auto fields = TicFields(node.Path("tic/") + tic);
    EXPECT_EQ(fields["Area"], "UUEFILES");
    EXPECT_EQ(fields["Origin"], "2:5020/100");
    EXPECT_EQ(fields["Pw"], "SECRET");
    EXPECT_EQ(fields["Created"], "by VELDRIM/DPMI v1.5");
    // A hatch TIC names its file with the full path. The checks above hold for every TIC, those
    // below only for the one of GAME.ZIP.
    if (fields["File"] != uue + "GAME.ZIP") continue;
    sawGame = true;
    EXPECT_EQ(fields["Crc"], Crc32Hex(f.files.at("GAME.ZIP")));
    EXPECT_EQ(fields["Desc"], noComment + " ");
    EXPECT_EQ(fields["Ldesc"], "Space game of the year");
    EXPECT_EQ(fields["Ldesc#2"], "For two players");
  }
  // Without this the checks on GAME.ZIP could be skipped in every round of the loop and the test
  // would still pass.
  EXPECT_TRUE(sawGame);

  // The report: one netmail message, header field by field.
  auto msgs = testkit::ListDir(node.Netmail());
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(e2e::HasExtension(msgs[0], ".MSG")) << msgs[0];
  const std::string msg = ReadFile(node.Netmail() + msgs[0]);
  // The fixed header takes 190 bytes and the text follows it; this must hold before the fields are
  // read by offset.
  ASSERT_GT(msg.size(), 190u);
  EXPECT_EQ(Field(msg, 0, 36), "veldrim poster");
  EXPECT_EQ(Field(msg, 36, 36), "SysOp");
  EXPECT_EQ(Field(msg, 72, 72), "New files report");
  EXPECT_EQ(Field(msg, 144, 20), "30 Nov 26  12:00:00");
  // Each pair of offsets holds the same part of the two addresses, equal because the node writes
  // to itself at 2:5020/100.5.
  for (size_t at : {166u, 168u}) EXPECT_EQ(Word(msg, at), 100) << at;
  for (size_t at : {172u, 174u}) EXPECT_EQ(Word(msg, at), 5020) << at;
  for (size_t at : {176u, 178u}) EXPECT_EQ(Word(msg, at), 2) << at;
  for (size_t at : {180u, 182u}) EXPECT_EQ(Word(msg, at), 5) << at;
  EXPECT_EQ(Word(msg, 186), 0x0100);
  const std::string text = msg.substr(190);
  // rfind from position 0 can match only at the start, so this is a prefix test. The literal is
  // split before FMPT because F is a hex digit and "\x01F" would be read as one escape.
  EXPECT_EQ(text.rfind("\x01INTL 2:5020/100 2:5020/100\r\n\x01" "FMPT 5\r\n\x01TOPT 5\r\n"
                       "\x01MSGID 2:5020/100.5 ",
                       0),
            0u)
      << text;
  EXPECT_TRUE(Contains(text, "\x01PID veldrim/DPMI v1.5 internal poster\r\n"
                             "\r\nSome new file(s) received and decoded by veldrim:\r\n"));
  char entry[64];
  // The name is padded to 12 columns and the size set to the right in 9, as in the report's table.
  std::snprintf(entry, sizeof entry, "%-12s %9zu ", "GAME.ZIP", f.files.at("GAME.ZIP").size());
  EXPECT_TRUE(Contains(text, entry + std::string("Space game of the year\r\n"))) << text;
  EXPECT_TRUE(Contains(text, "\r\n...end of report.\r\n--- VELDRIM v1.5/DPMI\r\n"));

  // Queue files, the last-decoded list and the process list's runs.
  auto queue = testkit::ListDir(node.Path("desc/"));
  // The file from netmail gets a queue file too, although it gets no TIC.
  EXPECT_EQ(queue.size(), 5u);
  int gameQueued = 0;
  for (const std::string& name : queue) {
    EXPECT_TRUE(e2e::Upper(name).find(".Q00") != std::string::npos) << name;
    const std::string record = ReadFile(node.Path("desc/") + name);
    // The record with the final path, then the descriptor's lines.
    gameQueued += Contains(record, uue + "GAME.ZIP") &&
                  Contains(record, "* Description of file " + uue + "GAME.ZIP (GAME.ZIP)");
  }
  EXPECT_EQ(gameQueued, 1);
  auto last = FileLines(node.Path("last.lst"));
  EXPECT_EQ(last.size(), 5u);
  EXPECT_NE(std::find(last.begin(), last.end(), uue + "GAME.ZIP"), last.end());
  const std::string runs = ReadFile(recorded);
  // The recorder writes an argument as its length, a colon and its text, so a path passed on cut
  // or split would not match.
  EXPECT_TRUE(Contains(runs, std::to_string((uue + "GAME.ZIP").size()) + ":" + uue + "GAME.ZIP\n"))
      << runs;
  size_t count = 0;
  for (size_t at = 0; (at = runs.find("run 2\n", at)) != std::string::npos; ++at) ++count;
  // The FILE *.* mask takes in every decoded file, so the process runs once for each of the five.
  EXPECT_EQ(count, 5u);
}

// The rule's own $T area brings a TIC even under TICMODE NO. Only GAME.ZIP matches the rule, and
// no autocreation is set, so one TIC and one redirection are expected.
TEST(DecodeRoad, RuleWithTicAreaMakesTicsBesideTheFilesWithoutThePassword) {
  REQUIRE_ROAD_PEERS();
  Fixture f;
  ASSERT_TRUE(f.Ok());
  DecodeNode node;
  fs::copy_file(std::string(VELDRIM_SOURCE_DIR) + "/examples/TIC.TPL", node.Dir() + "TIC.TPL");
  node.ConfigureDecoder({"RESULTDIR FILES.UUE " + node.Path("files/uue/") + " $MF*.ZIP $T GAMES",
                         "TICMODE NO", "TICPASSWORD SECRET"});
  PostEverything(node, f, "README.TXT");
  auto r = node.Decode({"-Run", "-NoColor", "-L" + node.ReadyList()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "TIC(s): 1, Redir: 1")) << r.out;
  std::vector<std::string> tics;
  // The decoded archive lies in the same directory, so the TICs are picked out by extension.
  for (const std::string& name : testkit::ListDir(node.Path("files/uue/")))
    if (e2e::HasExtension(name, ".TIC")) tics.push_back(name);
  ASSERT_EQ(tics.size(), 1u);
  const std::string tic = ReadFile(node.Path("files/uue/") + tics[0]);
  auto fields = TicFields(node.Path("files/uue/") + tics[0]);
  EXPECT_EQ(fields["Area"], "GAMES");
  // The bare name is enough here because the TIC lies beside its file; the hatch TICs of the other
  // test carry the full path.
  EXPECT_EQ(fields["File"], "GAME.ZIP");
  EXPECT_EQ(fields["Crc"], Crc32Hex(f.files.at("GAME.ZIP")));
  // The configuration does set a password, and the whole text is searched, not just the Pw field,
  // so it would be found anywhere in the TIC.
  EXPECT_FALSE(Contains(tic, "SECRET")) << "a TIC in a download area holds no password";
  EXPECT_TRUE(testkit::ListDir(node.Path("tic/")).empty());
}

}  // namespace
