// CHECKBAD: bad files with a begin line become section 1, the parts that
// followed them are found by serial and by date among the posts of the
// same sender, checked by decoding and added; everything else stays in the
// bad folder.
#include "repair/bad_recover.h"

#include <filesystem>

#include "base/uudecoder.h"
#include "common/dates.h"
#include "common/version.h"
#include "platform/format.h"
#include "repair/repair_test_fixture.h"
#include "tests/e2e/section_poster.h"

namespace {

struct Post {
  std::vector<std::string> lines;
  std::string msgId;  // serial; empty: no MSGID line
  std::string from = "Ann Smith";
  std::string addr = "2:5020/1042";
  std::string date = "01 Jan 97  12:34:56";
};

class BadRecoverTest : public RepairTest {
 public:
  void SetUp() override {
    RepairTest::SetUp();
    Settings.Logging = kLoggingFull;
  }
  // Stores the post as the scanner stores uu-code without section lines.
  void StoreBad(const Post& p, const std::string& beginName = "") {
    std::string text;
    if (!p.msgId.empty()) text += "\x01MSGID: " + p.addr + " " + p.msgId + "\r";
    for (const std::string& l : p.lines) text += l + "\r";
    SetSection(beginName, 0, text);
    writer_.CurSection.IsBad = true;
    writer_.CurSection.MsgFrom = p.from;
    writer_.CurSection.FromAddr = p.addr;
    writer_.CurSection.MsgDate = p.date;
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  }
  // Stores the post as section 1 of FOO.ZIP in the base, its MSGID kept.
  void StoreFirst(const Post& p) {
    const uint8_t kludges = Settings.KeepKludges;
    Settings.KeepKludges = 1;
    std::string text = "\x01MSGID: " + p.addr + " " + p.msgId + "\r";
    for (const std::string& l : p.lines) text += l + "\r";
    SetSection("FOO.ZIP", 1, text);
    writer_.CurSection.MsgFrom = p.from;
    writer_.CurSection.FromAddr = p.addr;
    writer_.CurSection.MsgDate = p.date;
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    Settings.KeepKludges = kludges;
  }
  // The file cut in three posts: begin and the first lines; more lines;
  // the last lines, "`" and "end".
  std::vector<Post> ThreeParts(const std::string& data) {
    std::vector<std::string> uu = poster::UuDataLines(data);
    const size_t third = uu.size() / 3;
    Post a, b, c;
    a.lines = {"begin 644 foo.zip"};
    a.lines.insert(a.lines.end(), uu.begin(), uu.begin() + third);
    b.lines.assign(uu.begin() + third, uu.begin() + 2 * third);
    c.lines.assign(uu.begin() + 2 * third, uu.end());
    c.lines.insert(c.lines.end(), {"`", "end"});
    return {a, b, c};
  }
  std::string Decoded(const TIndexRecord& index) {
    const std::string out = dir_ / "decoded";
    // As the decoder reads them: the parts behind the first start at
    // their first full "M" line.
    UuDecodeCheck check{};
    UuDecodeOptions options;
    {
      platform::BufStream s(out, platform::OpenMode::kCreate);
      for (int n = 1; n <= index.TotalSections; ++n) {
        const TSectionRecord* r = index.FindSection(static_cast<uint16_t>(n));
        if (!r) return "";
        DecodeSectionFile(UuePath(r->FileName), s, check, options);
      }
      s.Close();
    }
    return testkit::ReadFile(out);
  }
  std::vector<std::string> BadFiles() { return testkit::ListDir(Settings.BadPath); }
};

TEST_F(BadRecoverTest, PassTwoAddsThePartsWithHigherSerialsOfTheSameSender) {
  const std::string data = poster::SampleData(2000, 7);
  std::vector<Post> parts = ThreeParts(data);
  parts[0].msgId = "6a00000a";
  parts[1].msgId = "6a000014";
  parts[2].msgId = "6a00001e";
  Post other = parts[1], moved = parts[1], older = parts[1];
  other.from = "Bob Other", other.msgId = "6a00000f";
  moved.addr = "2:5020/9", moved.msgId = "6a000010";  // the same name from another node
  older.msgId = "6a000005";                           // below section 1's serial
  StoreBad(parts[0], "FOO.ZIP");
  for (const Post& p : {parts[1], other, moved, older, parts[2]}) StoreBad(p);
  const size_t before = BadFiles().size();
  ASSERT_EQ(before, 6u);

  RecoverBadFolder(writer_);

  auto index = LoadIndex("FOO.j00");
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->IsComplete());
  EXPECT_EQ(index->TotalSections, 3);
  EXPECT_TRUE(Decoded(*index) == data);
  EXPECT_EQ(BadFiles().size(), 3u);
  EXPECT_TRUE(IndexesNameExistingFiles());
  EXPECT_NE(env_.out.find("Adding: FOO.ZIP      (FOO.UUE)\r\n"), std::string::npos);
  EXPECT_NE(env_.out.find(" Recovering 'FOO.ZIP'\r\nSearching links...Checking CRC...Adding...\r\n"),
            std::string::npos);
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "Recovered non-standard: FOO.ZIP\r\n"), 1);
  EXPECT_EQ(Count(log, "Linked: "), 3);
  EXPECT_EQ(Count(log, "  Pass done\r\n"), 3);
}

TEST_F(BadRecoverTest, PassThreeOrdersPartsWithoutMsgIdsByTheirDate) {
  const std::string data = poster::SampleData(2000, 8);
  std::vector<Post> parts = ThreeParts(data);
  parts[0].msgId = "6a00000a";
  parts[0].date = "30 Jan 97  10:00:00";
  parts[1].date = "31 Jan 97  10:00:00";
  parts[2].date = "01 Feb 97  10:00:00";  // sorts first as text
  StoreBad(parts[0], "FOO.ZIP");
  StoreBad(parts[2]);
  StoreBad(parts[1]);

  RecoverBadFolder(writer_);

  auto index = LoadIndex("FOO.j00");
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->IsComplete());
  EXPECT_TRUE(Decoded(*index) == data);
  EXPECT_TRUE(BadFiles().empty());
  // Pass 2 found no serial above section 1's.
  EXPECT_NE(env_.out.find("Links not found - recover failure ;(\r\n"), std::string::npos);
}

// Two indexes of FOO.ZIP in one area, section 1 each, and only the later
// parts of the second post in the bad folder: they join the second index,
// though the first lacks their section numbers too.
TEST_F(BadRecoverTest, OfTwoIndexesOfOneNameAndAreaThePartsJoinTheOneTheyFit) {
  struct Case {
    const char* what;
    std::string secondFrom, secondDate;
    bool sameData;  // the second post is the first again: only the serials tell
  } cases[] = {
      {"another sender", "Bob Other", "01 Jan 97  12:34:56", false},
      {"the same sender, posted again", "Ann Smith", "02 Jan 97  09:00:00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMsgText buffer(writer_, kMsgTextSize);  // the one of the last run is gone
    std::filesystem::remove_all(Settings.UuePath);
    std::filesystem::remove_all(Settings.BadPath);
    std::filesystem::create_directories(Settings.UuePath);
    std::filesystem::create_directories(Settings.BadPath);
    const std::string first = poster::SampleData(2000, 11);
    const std::string second = c.sameData ? first : poster::SampleData(2100, 12);
    std::vector<Post> a = ThreeParts(first), b = ThreeParts(second);
    a[0].msgId = "6a00000a";
    for (size_t i = 0; i < 3; ++i) {
      b[i].msgId = platform::Format("6a0000%02x", {0x28 + 10 * i});
      b[i].from = c.secondFrom;
      b[i].date = c.secondDate;
    }
    StoreFirst(a[0]);
    StoreFirst(b[0]);
    ASSERT_EQ(IndexFiles(), (std::vector<std::string>{"FOO.j00", "FOO.j01"}));
    StoreBad(b[1]);
    StoreBad(b[2]);

    RecoverBadFolder(writer_);

    auto j00 = LoadIndex("FOO.j00"), j01 = LoadIndex("FOO.j01");
    ASSERT_TRUE(j00 && j01);
    EXPECT_EQ(j00->Sections.size(), 1u);
    EXPECT_TRUE(j01->IsComplete());
    EXPECT_TRUE(Decoded(*j01) == second);
    EXPECT_TRUE(BadFiles().empty());
    EXPECT_TRUE(IndexesNameExistingFiles());
  }
}

// Parts that fit neither index stay in the bad folder; and a part is never
// joined to an index holding its section number from another sender.
TEST_F(BadRecoverTest, APartThatFitsNoIndexStaysInTheBadFolder) {
  std::vector<Post> a = ThreeParts(poster::SampleData(2000, 13));
  a[0].msgId = "6a00000a";
  Post second = a[0];
  second.from = "Bob Other";
  StoreFirst(a[0]);
  StoreFirst(second);
  Post stranger = a[1], moved = a[1];
  stranger.from = "Cy Third", stranger.msgId = "6a000014";
  moved.addr = "2:5020/9", moved.msgId = "6a000015";  // Ann's name from another node
  for (Post* p : {&stranger, &moved}) p->lines.push_back("`");
  StoreBad(stranger);
  StoreBad(moved);
  const std::vector<std::string> bad = BadFiles();

  RecoverBadFolder(writer_);

  EXPECT_EQ(BadFiles(), bad);
  EXPECT_EQ(LoadIndex("FOO.j00")->Sections.size(), 1u);
  EXPECT_EQ(LoadIndex("FOO.j01")->Sections.size(), 1u);
  // Passes 2 and 3 for each index.
  EXPECT_EQ(Count(env_.out, "Links not found - recover failure ;(\r\n"), 4);

  TMsgText text(writer_, kMsgTextSize);
  Store(2);  // section 2 of j00, Ann's
  EXPECT_FALSE(ReindexBadFile(writer_, Settings.BadPath + bad[0], "FOO.ZIP", 2, false, "FOO.j00"));
  EXPECT_EQ(BadFiles(), bad);
  EXPECT_EQ(LoadIndex("FOO.j00")->FindSection(2)->Dupes.size(), 0u);
}

TEST_F(BadRecoverTest, APartThatDoesntDecodeLeavesTheCandidatesInTheBadFolder) {
  std::vector<Post> parts = ThreeParts(poster::SampleData(2000, 9));
  parts[0].msgId = "6a00000a";
  parts[1].msgId = "6a000014";
  parts[2].msgId = "6a00001e";
  parts[1].lines.push_back("sum -r/size 1/2 entire input file");  // a sum that can't hold
  StoreBad(parts[0], "FOO.ZIP");
  StoreBad(parts[1]);
  StoreBad(parts[2]);
  RecoverBadFolder(writer_);
  auto index = LoadIndex("FOO.j00");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Sections.size(), 1u);
  EXPECT_EQ(BadFiles().size(), 2u);
  EXPECT_EQ(Count(env_.out, "Checking CRC...Error!\r\n"), 2);
}

TEST_F(BadRecoverTest, AOnePartPostIsCompleteAfterPassOneAndBadNamesStay) {
  StoreBad({{"begin 644 one.zip", "M" + std::string(60, 'A'), "`", "end"}, ""}, "ONE.ZIP");
  Post device{{"begin 644 COM.ZIP", "M" + std::string(60, 'A'), "`", "end"}, "", "Bob Other"};
  StoreBad(device);
  StoreBad({{"begin 644 ../../up.zip", "M" + std::string(60, 'A')}, ""});
  RecoverBadFolder(writer_);
  auto one = LoadIndex("ONE.j00");
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->IsComplete());
  EXPECT_TRUE(LoadIndex("UP.j00"));
  EXPECT_EQ(BadFiles(), (std::vector<std::string>{"BAD_0.UUE"}));
  EXPECT_EQ(Count(LogText(), "Recovered: ONE.ZIP\r\n"), 1);
  EXPECT_NE(env_.out.find("File name conflicts with driver name: COM.ZIP"), std::string::npos);
}

TEST_F(BadRecoverTest, JunkInBadFilesGivesAClearResult) {
  const std::string header = std::string(kGeneratedByLine) + "\r\n";
  // 1Ah ends the text: the begin line behind it is never read.
  testkit::WriteFile(Settings.BadPath + "EOF.UUE", header + "junk\x1A\r\nbegin 644 late.zip\r\n");
  testkit::WriteFile(Settings.BadPath + "LONG.UUE",
                     header + std::string(5000, 'x') + "\r\nbegin 644 " + std::string(300, 'n') +
                         "\r\n\xE0\xE1 \xC3\xA9 " + std::string("\0\x01\xFF", 3) + "\r\n");
  testkit::WriteFile(Settings.BadPath + "NOHEAD.UUE", "begin 644 nohead.zip\r\n`\r\n");
  RecoverBadFolder(writer_);
  // The long begin line is cut where the line reader cuts it.
  const std::vector<std::string> indexes = IndexFiles();
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_EQ(LoadIndex(indexes[0])->FileName, std::string(255 - 10, 'N'));
  EXPECT_EQ(BadFiles(), (std::vector<std::string>{"EOF.UUE", "NOHEAD.UUE"}));
}

TEST_F(BadRecoverTest, OnlyIndexFilesAreRecovered) {
  Store(1);
  std::filesystem::copy_file(UuePath("FOO.j00"), UuePath("PHOTO.JPG"));
  RecoverBadFolder(writer_);
  EXPECT_EQ(Count(env_.out, "Recovering 'FOO.ZIP'"), 2);  // passes 2 and 3, once each
}

TEST_F(BadRecoverTest, WithoutABadFolderOfItsOwnNothingChanges) {
  StoreBad({{"begin 644 one.zip", "M" + std::string(60, 'A'), "`", "end"}, ""}, "ONE.ZIP");
  const auto before = Snapshot();
  for (const std::string& bad : {std::string(), Settings.UuePath}) {
    const std::string kept = Settings.BadPath;
    Settings.BadPath = bad;
    EXPECT_TRUE(Stopped([&] { BadRecoverMode(run_); }));
    Settings.BadPath = kept;
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_EQ(Count(env_.err, "BAD_PATH not set or same as UUE_PATH!"), 2);
}

TEST_F(BadRecoverTest, CandidateOrderAndSerials) {
  TBadFileEntry a, b;
  a.MsgIdSerial = "6a00000a", b.MsgIdSerial = "6a00000b";
  EXPECT_LT(CompareBadEntries(a, b, 2), 0);
  a.Date = "31 Jan 97  10:00:00", b.Date = "01 Feb 97  10:00:00";
  a.DateValue = MsgDateToDosTime(a.Date, "0"), b.DateValue = MsgDateToDosTime(b.Date, "0");
  EXPECT_LT(CompareBadEntries(a, b, 3), 0);
  b.Date = "31 Jan 97 10:00:00", b.DateValue = a.DateValue;  // same time, other text
  EXPECT_NE(CompareBadEntries(a, b, 3), 0);

  testkit::WriteFile(UuePath("X.UUE"), "text\r\n \x01MSGID: 2:5020/1 12345678 more\r\nMSGID: 1 2 3\r\n");
  testkit::WriteFile(UuePath("Y.UUE"), "no kludge\r\n");
  EXPECT_EQ(GetMsgIdSerial(UuePath("X.UUE")), "12345678");
  EXPECT_EQ(GetMsgIdSerial(UuePath("Y.UUE")), "0000000");
}

}  // namespace
