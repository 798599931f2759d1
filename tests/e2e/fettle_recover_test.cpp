// The built Fettle's IMPORT, CHECKBAD and DB_UPDATE in a temporary node:
// a GoldEd export from our builder imported into golden index and section
// bytes, bad sections the built scan stored from sharutils uuencode output
// recovered in order, and result directories fed into the dupe base or
// cleared of their copies.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>

#include "base/base_lock.h"
#include "base/index_golden.h"
#include "base/index_record.h"
#include "base/uudecoder.h"
#include "common/dates.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/stream.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/golded_export.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using testkit::ReadFile;
using testkit::WriteFile;

// Adds to the decode node a way to run Fettle and to look at the base it leaves. The constructor
// sets CHECKUUCODE in the configuration, so a test that needs further settings passes them through
// Configure or ConfigureDecoder before its run.
class RecoverNode : public e2e::DecodeNode {
 public:
  RecoverNode() { ConfigureDecoder({"CHECKUUCODE YES"}); }
  // Takes the arguments by value so that -NoColor can be appended to its own copy. The clock and
  // the time zone are fixed for the child process, which keeps dates in its output the same on any
  // machine.
  testkit::ProcResult Fettle(std::vector<std::string> args) const {
    args.push_back("-NoColor");
    return testkit::RunProcess(testkit::BinPath("Fettle"), args,
                               {"VELDRIM_DIR=" + Dir(), std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock,
                                "TZ=UTC"},
                               Dir());
  }
  // Gives null when the file does not open, so a test has to assert the result before it looks
  // inside.
  std::unique_ptr<TIndexRecord> Index(const std::string& name) const {
    platform::BufStream in(Base() + name, platform::OpenMode::kRead);
    return in.Ok() ? TIndexRecord::Load(in) : nullptr;
  }
  std::vector<std::string> Indexes() const {
    std::vector<std::string> names;
    for (const std::string& n : List("base"))
      if (IsIndexFileName(n)) names.push_back(n);
    return names;
  }
  // The section files of a complete index in section order.
  std::vector<std::string> SectionPaths(const TIndexRecord& index) const {
    // A section number without a record is skipped, not reported: an index of 3 sections that
    // lacks number 2 gives two paths. ExpectDecodes compares the count with TotalSections to catch
    // that.
    std::vector<std::string> paths;
    for (int n = 1; n <= index.TotalSections; ++n)
      if (const TSectionRecord* s = index.FindSection(static_cast<uint16_t>(n)))
        paths.push_back(Base() + s->FileName);
    return paths;
  }
  // The file decodes to data with the internal decoder and with uudeview.
  void ExpectDecodes(const TIndexRecord& index, const std::string& posted,
                     const std::string& data) const {
    // Here `posted` is the name from the begin line, which uudeview uses for its output, while
    // index.FileName is the upper-cased stored name. For foo.zip the two differ, so the result is
    // read back as foo.zip and not as FOO.ZIP.
    SCOPED_TRACE(index.FileName);
    const std::vector<std::string> paths = SectionPaths(index);
    ASSERT_EQ(paths.size(), static_cast<size_t>(index.TotalSections));
    const std::string out = Path("internal.out");
    {
      // One check object and one output stream serve all the sections, so the decoder carries its
      // state from each section to the next. The stream is closed within this block because the
      // file is read back right after it.
      UuDecodeCheck check{};
      platform::BufStream stream(out, platform::OpenMode::kCreate);
      for (const std::string& p : paths) DecodeSectionFile(p, stream, check);
      ASSERT_TRUE(stream.Close());
    }
    EXPECT_TRUE(ReadFile(out) == data) << "internal decoder";
    if (!testkit::HavePeer("uudeview")) return;
    // Each stored name gets its own output directory, so files decoded from different indexes of
    // one node can't be taken for each other.
    const std::string dir = Path("uudeview-" + index.FileName + "/");
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {"-i", "-o", "-q", "-p", dir};
    args.insert(args.end(), paths.begin(), paths.end());
    auto r = testkit::RunProcess("uudeview", args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(ReadFile(dir + posted) == data) << "uudeview";
  }
  // The built decode puts the file into RESULT_PATH whole.
  void ExpectDecodeRebuilds(const std::string& stored, const std::string& data) const {
    auto r = Decode({"-Run", "-NoColor"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(ReadFile(Files() + stored) == data) << r.out;
  }
};

// The sum that the index holds for a sender, counted down from 65535 by each byte of the name. For
// "Al" it is 65535 - 65 - 108 = 65362. The loop variable is unsigned so that bytes above 127 are
// subtracted as positive values too.
int32_t SenderSum(const std::string& name) {
  int32_t sum = 65535;
  for (unsigned char c : name) sum -= c;
  return sum;
}

// ---- IMPORT ----

testkit::GoldEdMessage ExportMessage(const std::vector<std::string>& lines) {
  // Sets the text lines alone; sender, address, date and area keep the defaults of GoldEdMessage.
  // All messages made here therefore share one date, which the golden index below relies on.
  testkit::GoldEdMessage m;
  m.lines = lines;
  return m;
}

// What the importer collects of a poster's section body: its non-empty
// lines from the section line through the sum lines.
std::vector<std::string> Collected(const std::vector<std::string>& body) {
  std::vector<std::string> lines;
  for (const std::string& l : body)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// Builds the whole expected section file: the header between two rules, the lines, and an empty
// line at the end. The size in the header counts one byte for each line end although CRLF is
// written, and it is cut down to whole kilobytes, so 1500 bytes show as "1k".
std::string SectionFileBytes(const testkit::GoldEdMessage& m, const std::string& name,
                             const std::vector<std::string>& lines) {
  const std::string rule(79, '\xC4');
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 1;
  std::string s = std::string(kGeneratedByLine) + "\r\n" + rule + "\r\n* File: " + name +
                  ", Normal, Msg size " + std::to_string(size >> 10) + "k\r\n* Date: " + m.date +
                  "\r\n* Area: " + m.area + "\r\n* From: " + m.from + ", " + m.address +
                  "\r\n* To:   " + m.to + "\r\n* Subj: " + m.subject + "\r\n" + rule + "\r\n";
  for (const std::string& l : lines) s += l + "\r\n";
  return s + "\r\n";
}

TEST(FettleImport, AGoldEdExportFillsTheBaseAsThePosterSplitIt) {
  RecoverNode node;
  // At 45 bytes to a uuencoded line, 2600 bytes make 58 lines; 20 lines to a section split them
  // into 20, 20 and 18. The assertion below holds this count, since the test goes on to index
  // sections[0] to sections[2].
  const std::string data = poster::SampleData(2600, 11);
  auto sections = poster::PostFile("foo.zip", data, 20);
  ASSERT_EQ(sections.size(), 3u);
  // Section 3's text goes on behind its entire-file sum line: it ends there.
  std::vector<std::string> third = sections[2];
  third.push_back("text below the sums");

  // The 1100 lines of 61 characters come to 68200 bytes with one byte for each line end. That is
  // past what the importer accepts for a section, so the run has to name BIG.ZIP as skipped and go
  // on with the messages behind it.
  std::vector<std::string> big = {"section 1 of file big.zip"};
  for (int i = 0; i < 1100; ++i) big.push_back("M" + std::string(60, 'B'));
  const std::string small = "tiny payload";
  std::vector<std::string> up = {"section 1 of file up.zip", "begin 644 ../../x"};
  for (const std::string& l : poster::UuDataLines(small)) up.push_back(l);
  up.insert(up.end(), {"`", "end"});
  testkit::GoldEdMessage net = ExportMessage({"section 1 of file net.zip", "begin 644 net.zip",
                                              poster::UuDataLines(small)[0], "`", "end"});
  // The area has to pass from the export into the index: the test reads it back from NET.j00 at
  // the end.
  net.area = "NETMAIL";
  net.origin = false;

  std::vector<testkit::GoldEdMessage> messages = {
      ExportMessage(sections[0]), ExportMessage(sections[1]), ExportMessage(third),
      ExportMessage({"section x of file nonum.zip", "M" + std::string(60, 'C'), "`", "end"}),
      ExportMessage(big),
      ExportMessage({"begin 644 ..", "M" + std::string(60, 'D'), "`", "end"}),
      ExportMessage({"begin 644 COM.ZIP", "M" + std::string(60, 'E'), "`", "end"}),
      ExportMessage({"begin 644 ../../x", poster::UuDataLines(small)[0], "`", "end"}),
      net};
  WriteFile(node.Path("export.txt"), testkit::GoldEdExport(messages));

  auto r = node.Fettle({"IMPORT", node.Path("export.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Section too large, skipped: BIG.ZIP\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Import done Ok."), std::string::npos);
  // The list is exact, so it covers the refused messages as well: the section without a number,
  // the one that is too large, and the names ".." and "COM.ZIP" must leave no index. The name
  // "../../x" is accepted, but just its last part is used.
  EXPECT_EQ(node.Indexes(), (std::vector<std::string>{"FOO.j00", "NET.j00", "X.j00"}));

  // The index, byte for byte.
  GoldenBytes golden;
  // The fields are appended in the order in which they stand in the index file, so a field added
  // to the format or moved in it has to be added or moved here too.
  golden.L(kIndexMark).S("FOO.ZIP").S("FILES.UUE").S("FOO.j00").S("Ann Poster").S("All");
  golden.S(messages[0].date).S("files").L(3);
  // The date of the first message serves for all three sections, because ExportMessage leaves the
  // default date in each of them.
  const int32_t time = static_cast<int32_t>(MsgDateToDosTime(messages[0].date, "0"));
  uint32_t total = 0;
  for (int n = 1; n <= 3; ++n) {
    // A section's size is that of its collected text with one byte for each line end. The header
    // and the CR bytes of the stored file don't count, so this is not the size of the file on
    // disk.
    uint32_t size = 0;
    for (const std::string& l : Collected(sections[n - 1])) size += l.size() + 1;
    golden.Section("0000_" + std::to_string(n) + ".UUE", n, time, SenderSum("Ann Poster"), size);
    total += size;
  }
  golden.L(0).L(3).L(0).L(0).L(0).L(total).Zeros(5).L(2).L(5020).L(1).L(0).Zeros(16);
  EXPECT_TRUE(ReadFile(node.Base() + "FOO.j00") == golden.str());
  // The third file is compared with the poster's own section and not with `third`, so the test
  // fails if the line below the sums gets into the base.
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(ReadFile(node.Base() + "0000_" + std::to_string(n) + ".UUE"),
              SectionFileBytes(messages[n - 1], "FOO.ZIP", Collected(sections[n - 1])))
        << n;

  auto foo = node.Index("FOO.j00");
  ASSERT_TRUE(foo && foo->IsComplete());
  node.ExpectDecodes(*foo, "foo.zip", data);
  node.ExpectDecodeRebuilds("FOO.ZIP", data);
  // The directory parts of "../../x" must be gone from both the index file's name and the name
  // stored in it; otherwise a posted name could lead outside the base.
  auto x = node.Index("X.j00");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->FileName, "X");
  EXPECT_EQ(node.Index("NET.j00")->Area, "NETMAIL");
  // Messages that IMPORT refuses are passed over and not stored as bad sections, so the bad folder
  // stays empty.
  EXPECT_TRUE(node.List("bad").empty());

  auto missing = node.Fettle({"IMPORT", node.Path("nothing.txt")});
  EXPECT_EQ(missing.exitCode, 255);
  EXPECT_NE(missing.out.find("File: '" + node.Path("nothing.txt") + "' not found!"), std::string::npos)
      << missing.out;
}

// ---- CHECKBAD ----

// uuencode's lines for data posted as name.
std::vector<std::string> Uuencoded(const RecoverNode& node, const std::string& data,
                                   const std::string& name) {
  // The payload file is overwritten by each call. The name given to uuencode goes into the begin
  // line and need not be the name of the file on disk.
  WriteFile(node.Path("payload"), data);
  auto r = testkit::RunProcess("uuencode", {node.Path("payload"), name});
  EXPECT_EQ(r.exitCode, 0);
  // Empty lines at the end are dropped so that "end" is the last line and "`" the one before it.
  // CutInThree counts on these two places.
  std::vector<std::string> lines = e2e::Lines(r.out);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The order of the fields matters: the one-part test fills lines and msgid by position and leaves
// sender and date to their defaults.
struct BadPost {
  std::vector<std::string> lines;
  std::string msgid;  // "address serial"; empty: none
  std::string from = "Ann Poster";
  std::string date = "30 Nov 26  11:00:00";
};

// Puts the posts into one packet in the order given, which is the order in which the scan meets
// them. The posts have to be such that none gets an index; the last assertion stops the helper if
// one did, since CHECKBAD would then start from a base that is not empty.
void ScanPosts(const RecoverNode& node, const std::vector<BadPost>& posts) {
  testkit::PktBuilder b;
  for (const BadPost& p : posts) {
    testkit::PktMessageSpec m;
    m.from = p.from;
    m.subject = "a file";
    m.dateTime = p.date;
    m.text = testkit::EchoText("FILES.UUE", p.msgid, p.lines);
    b.Message(m);
  }
  b.End();
  b.WriteTo(node.Inbound() + "00000001.pkt");
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(node.Indexes().empty()) << r.out;  // everything went to the bad folder
}

// The uuencoded file in three posts without section lines.
std::vector<BadPost> CutInThree(const std::vector<std::string>& uu) {
  // For 4000 bytes there are 89 data lines, 92 lines with "begin", "`" and "end". A third is then
  // (92 - 2) / 3 = 30: the first post gets "begin" and 30 data lines, the second 30, and the third
  // the remaining 29 with the two closing lines. What the division leaves over goes to the last
  // post.
  const size_t third = (uu.size() - 2) / 3;  // "`" and "end" close the last
  BadPost a, b, c;
  a.lines.assign(uu.begin(), uu.begin() + 1 + third);
  b.lines.assign(uu.begin() + 1 + third, uu.begin() + 1 + 2 * third);
  c.lines.assign(uu.begin() + 1 + 2 * third, uu.end());
  return {a, b, c};
}

TEST(FettleCheckBad, PassTwoJoinsThePartsOfOneSenderInSerialOrder) {
  REQUIRE_PEERS("uuencode");
  RecoverNode node;
  const std::string data = poster::SampleData(4000, 21);
  std::vector<BadPost> parts = CutInThree(Uuencoded(node, data, "foo.zip"));
  parts[0].msgid = "2:5020/1 6a000010";
  parts[1].msgid = "2:5020/1 6a000020";
  parts[2].msgid = "2:5020/1 6a000030";
  // Both copies repeat the middle part, and their serials 11 and 12 fall between those of the
  // first and the second part. If the sender's name or the address were ignored, one of them could
  // be joined in the middle part's place.
  BadPost other = parts[1], elsewhere = parts[1];
  other.from = "Bob Other", other.msgid = "2:5020/1 6a000011";
  elsewhere.msgid = "2:5020/9 6a000012";  // the same name from another node
  // The posts arrive out of order.
  ScanPosts(node, {parts[2], other, parts[0], elsewhere, parts[1]});
  ASSERT_EQ(node.List("bad").size(), 5u);

  auto r = node.Fettle({"CHECKBAD"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("BAD RECOVER mode."), std::string::npos);
  EXPECT_NE(r.out.find("Adding: FOO.ZIP      ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Searching links...Checking CRC...Adding...\r\n"), std::string::npos);
  auto foo = node.Index("FOO.j00");
  ASSERT_TRUE(foo);
  EXPECT_TRUE(foo->IsComplete());
  EXPECT_EQ(foo->TotalSections, 3);
  node.ExpectDecodes(*foo, "foo.zip", data);
  node.ExpectDecodeRebuilds("FOO.ZIP", data);
  // The three joined parts have left the bad folder; the two posts of the other sender and the
  // other node stay in it.
  EXPECT_EQ(node.List("bad").size(), 2u);
  const std::string log = ReadFile(node.Log());
  EXPECT_NE(log.find("* RECOVER mode *"), std::string::npos);
  EXPECT_NE(log.find("Recovered non-standard: FOO.ZIP"), std::string::npos);
}

TEST(FettleCheckBad, PassThreeJoinsPartsWithoutMsgIdsInDateOrder) {
  REQUIRE_PEERS("uuencode");
  RecoverNode node;
  const std::string data = poster::SampleData(4000, 22);
  std::vector<BadPost> parts = CutInThree(Uuencoded(node, data, "foo.zip"));
  // By date the parts run from January into February, but as text "01 Feb" sorts before "30 Jan".
  // The posts also arrive last part first, so neither a text sort nor the order of arrival gives
  // the right file.
  parts[0].date = "30 Jan 27  10:00:00";
  parts[1].date = "31 Jan 27  10:00:00";
  parts[2].date = "01 Feb 27  10:00:00";  // first as text
  ScanPosts(node, {parts[2], parts[1], parts[0]});

  auto r = node.Fettle({"CHECKBAD"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // This text comes from a search that failed, not from the end of the run: the parts have no
  // message ids to link them, and the file is still recovered afterwards.
  EXPECT_NE(r.out.find("Links not found - recover failure ;("), std::string::npos) << r.out;
  auto foo = node.Index("FOO.j00");
  ASSERT_TRUE(foo);
  EXPECT_TRUE(foo->IsComplete());
  node.ExpectDecodes(*foo, "foo.zip", data);
  node.ExpectDecodeRebuilds("FOO.ZIP", data);
  EXPECT_TRUE(node.List("bad").empty());
}

TEST(FettleCheckBad, AOnePartPostIsCompleteAfterPassOne) {
  REQUIRE_PEERS("uuencode");
  RecoverNode node;
  const std::string data = poster::SampleData(900, 23);
  // The post holds everything from "begin" to "end", so there is nothing to join. The log then
  // says "Recovered:" and not "Recovered non-standard:", the wording for the file joined from
  // parts by their serials.
  ScanPosts(node, {{Uuencoded(node, data, "one.zip"), "2:5020/1 6a000001"}});
  auto r = node.Fettle({"CHECKBAD"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto one = node.Index("ONE.j00");
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->IsComplete());
  node.ExpectDecodes(*one, "one.zip", data);
  EXPECT_NE(ReadFile(node.Log()).find("Recovered: ONE.ZIP"), std::string::npos);
}

TEST(FettleCheckBad, RefusesABadFolderThatIsTheBase) {
  RecoverNode node;
  node.Configure({"BAD_PATH " + node.Base()});
  // Stands in the folder that is both base and bad folder, so a run that went on in spite of the
  // setting could take it for a bad section. It has to be there afterwards under the same name.
  WriteFile(node.Base() + "FOO.UUE", "anything");
  auto r = node.Fettle({"CHECKBAD"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.out.find("BAD_PATH not set or same as UUE_PATH!"), std::string::npos) << r.out;
  EXPECT_EQ(node.List("base"), (std::vector<std::string>{"FOO.UUE", kBaseLockName}));  // the run's lock only
}

// ---- DB_UPDATE ----

class FettleDbUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"res1", "res2", "dupes"}) std::filesystem::create_directories(node_.Path(d));
    // The directory res1 is named by RESULT_PATH and again by a RESULTDIR line. It must be gone
    // through once, which the log line with 2 result dirs and 5 files confirms.
    node_.Configure({"RESULT_PATH " + node_.Path("res1/"), "RESULTDIR FILES.* " + node_.Path("res2/"),
                     "RESULTDIR * " + node_.Path("res1/"), "DUPE_PATH " + node_.Path("dupes/")});
    content_ = poster::SampleData(10000, 31);
    WriteFile(node_.Path("res1/A.ZIP"), content_);
    WriteFile(node_.Path("res1/B.ZIP"), content_);
    WriteFile(node_.Path("res1/EMPTY.TXT"), "");
    WriteFile(node_.Path("res1/DESCR.UD"), "descriptor");
    WriteFile(node_.Path("res2/C.ZIP"), poster::SampleData(5000, 32));
  }
  std::string Base() const { return node_.Path("veldrim.dup"); }
  RecoverNode node_;
  std::string content_;
};

TEST_F(FettleDbUpdate, NewFilesEnterTheDupeBaseOnce) {
  auto r = node_.Fettle({"DB_UPDATE"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(" * DupeBase update mode *\r\n"), std::string::npos);
  // Four files in res1 and one in res2 make 5. New are B.ZIP and C.ZIP: A.ZIP has the content of
  // B.ZIP, and the empty file and DESCR.UD are counted but not entered.
  EXPECT_NE(r.out.find("Total: 5, New: 2 files processed.\r\n"), std::string::npos) << r.out;
  const std::string base = ReadFile(Base());
  ASSERT_EQ(base.size(), 24u);
  // Records in the order checked: res1 (B.ZIP, the last name, first), then res2.
  auto crcAt = [&](size_t record) {
    uint32_t v = 0;
    // A record has 12 bytes with the CRC in its last four, lowest byte first. For record 1 the
    // loop reads offsets 23 down to 20 and shifts each byte in from the right, so the result
    // doesn't depend on the byte order of the machine.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(base[record * 12 + 8 + i]);
    return v;
  };
  const std::string c = ReadFile(node_.Path("res2/C.ZIP"));
  EXPECT_EQ(crcAt(0), crc32(0, reinterpret_cast<const Bytef*>(content_.data()), content_.size()));
  EXPECT_EQ(crcAt(1), crc32(0, reinterpret_cast<const Bytef*>(c.data()), c.size()));
  EXPECT_NE(ReadFile(node_.Log()).find("Result dir(s): 2, Total files: 5, New files: 2"),
            std::string::npos);

  r = node_.Fettle({"DB_UPDATE"});
  EXPECT_NE(r.out.find("Total: 5, New: 0 files processed.\r\n"), std::string::npos) << r.out;
  // A second run over the same files must leave the base byte for byte as it was, with no record
  // added or rewritten.
  EXPECT_EQ(ReadFile(Base()), base);
}

TEST_F(FettleDbUpdate, MoveAndCopyPutEveryLaterCopyInDupePath) {
  // Occupies the name the moved file would get, so the copy has to go to A.000 and must not
  // overwrite this one.
  WriteFile(node_.Path("dupes/A.ZIP"), "taken");
  auto r = node_.Fettle({"DB_UPDATE", "-Move"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(" * Copy/Move dupes mode *\r\n"), std::string::npos);
  EXPECT_EQ(node_.List("res1"), (std::vector<std::string>{"B.ZIP", "DESCR.UD", "EMPTY.TXT"}));
  EXPECT_TRUE(ReadFile(node_.Path("dupes/A.000")) == content_);
  // With -Move the run neither creates the dupe base nor leaves its temporary file behind.
  EXPECT_FALSE(testkit::Exists(Base()));
  EXPECT_FALSE(testkit::Exists(node_.Path("$tmp$.dup")));

  // Puts back the copy that the first run moved away, so that there is a dupe to find again. A.ZIP
  // and A.000 are both taken by now, so the next free name is A.001.
  WriteFile(node_.Path("res1/A.ZIP"), content_);
  r = node_.Fettle({"DB_UPDATE", "-Copy"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(ReadFile(node_.Path("dupes/A.001")) == content_);
  EXPECT_TRUE(testkit::Exists(node_.Path("res1/A.ZIP")));
}

TEST_F(FettleDbUpdate, CopyWithoutDupePathTouchesNothing) {
  // This configuration has no DUPE_PATH line. The run has to end before it creates the dupe base
  // or touches one of the four files in res1.
  node_.Configure({"RESULT_PATH " + node_.Path("res1/")});
  auto r = node_.Fettle({"DB_UPDATE", "-Copy"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.out.find("DUPE_PATH not set!"), std::string::npos) << r.out;
  EXPECT_FALSE(testkit::Exists(Base()));
  EXPECT_EQ(node_.List("res1").size(), 4u);
}

}  // namespace
