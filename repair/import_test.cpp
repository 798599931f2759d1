// IMPORT: which lines of a GoldEd export become sections, where a section
// ends, the names it may take, and the exports that must not store a thing.
#include "repair/import.h"

#include "common/dates.h"
#include "repair/repair_test_fixture.h"
#include "tests/testkit/golded_export.h"

namespace {

using testkit::GoldEdMessage;

// Import builds a well-formed export from messages and hands it to ImportRaw. ImportRaw writes any
// bytes unchanged, so a test can bypass the builder and feed lines no message would hold.
class ImportTest : public RepairTest {
 public:
  void Import(const std::vector<GoldEdMessage>& messages) {
    ImportRaw(testkit::GoldEdExport(messages));
  }
  void ImportRaw(const std::string& text) {
    testkit::WriteFile(dir_ / "export.txt", text);
    ImportGoldEdFile(writer_, dir_ / "export.txt");
  }
  static GoldEdMessage Message(std::vector<std::string> lines) {
    GoldEdMessage m;
    m.lines = std::move(lines);
    return m;
  }
  // The text lines of a section file below its header block.
  std::vector<std::string> Body(const std::string& name) {
    std::vector<std::string> lines;
    std::string text = ReadUue(name);
    size_t at = 0;
    int rules = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      std::string line = text.substr(at, end - at);
      at = end + 2;
      // Testing the count before raising it keeps the second rule itself out of the result. Lines
      // are cut at CR LF, so a file whose text closes with a blank line yields "" as its last
      // entry, which the expected bodies below include.
      if (rules == 2) lines.push_back(line);
      if (line == std::string(79, '\xC4')) ++rules;
    }
    return lines;
  }
};

// A full uuencoded line: 'M' is 77, and 77 - 32 gives 45 data bytes, which take 45 / 3 * 4 = 60
// characters.
const std::string kUu = "M" + std::string(60, 'A');

TEST_F(ImportTest, SectionsEndAtOriginAtTheirSumLineAtTheNextMessageAndAtTheEnd) {
  GoldEdMessage net = Message({"section 1 of file net.zip", "begin 644 net.zip", kUu, "`", "end"});
  net.area = "NETMAIL";
  net.origin = false;
  // Neither "text before" nor the blank line behind the section line shows up in the body expected
  // for section 1.
  Import({Message({"text before", "section 1 of file foo.zip", "", "begin 644 foo.zip", kUu}),
          // No Origin: the next message's start line ends it.
          [&] {
            // The leading space is kept in the stored line. The sum line is stored and closes the
            // section, so the kUu behind it must be dropped although it looks like data.
            GoldEdMessage m = Message({" Section 2 of file foo.zip", kUu,
                                       "sum -r/size 5/6 section", "consumed, not stored", kUu});
            m.origin = false;
            return m;
          }(),
          Message({"section 3 of file foo.zip", kUu, "`", "end",
                   "sum -r/size 1/2 section (from first encoded line to \"end\")",
                   "sum -r/size 3/4 entire input file", "after the sums"}),
          // The netmail message has no Origin: the end of the file stores it.
          net});

  auto foo = LoadIndex("FOO.j00");
  ASSERT_TRUE(foo);
  EXPECT_TRUE(foo->IsComplete());
  EXPECT_EQ(foo->Area, "FILES.UUE");
  EXPECT_EQ(foo->MsgFrom, "Ann Poster");
  EXPECT_EQ(foo->MsgTo, "All");
  EXPECT_EQ(foo->FromNet, 5020);
  EXPECT_EQ(foo->FromNode, 1);
  EXPECT_EQ(Body(foo->FindSection(1)->FileName),
            (std::vector<std::string>{"section 1 of file foo.zip", "begin 644 foo.zip", kUu, ""}));
  EXPECT_EQ(Body(foo->FindSection(2)->FileName),
            (std::vector<std::string>{" Section 2 of file foo.zip", kUu, "sum -r/size 5/6 section", ""}));
  EXPECT_EQ(Body(foo->FindSection(3)->FileName).back(), "");
  // In section 3 the first sum line comes after "end" and must not cut off the second. The
  // whole-file sum is the last text stored, and "after the sums" is left out.
  EXPECT_EQ(Body(foo->FindSection(3)->FileName).rbegin()[1], "sum -r/size 3/4 entire input file");
  // The date from columns 61 on is the sections' message time.
  EXPECT_EQ(foo->FindSection(1)->MsgTime, static_cast<int32_t>(MsgDateToDosTime("30 Nov 26  11:00:00", "")));
  auto netmail = LoadIndex("NET.j00");
  ASSERT_TRUE(netmail);
  EXPECT_EQ(netmail->Area, "NETMAIL");
  // One line for each section, so three for FOO.ZIP, while the single NET.ZIP section gives one in
  // the log.
  EXPECT_EQ(Count(env_.out, "Detected: FOO.ZIP\r\n"), 3);
  EXPECT_EQ(Count(LogText(), "Detected: NET.ZIP\r\n"), 1);
}

TEST_F(ImportTest, NamesFromTheExportPassTheScannersChecks) {
  // Directories are cut off before the checks: "../../x" is stored as X and "a/b.zip" as B. Only a
  // name part that is itself bad, such as ".." or COM.ZIP, is refused.
  Import({Message({"section 1 of file ../../x", kUu, "`", "end"}),
          Message({"begin 644 ..", kUu, "`", "end"}),
          Message({"section 1 of file COM.ZIP", "begin 644 COM.ZIP", kUu, "`", "end"}),
          Message({"section 1 of file a/b.zip", kUu, "`", "end"})});
  EXPECT_TRUE(LoadIndex("X.j00"));
  EXPECT_TRUE(LoadIndex("B.j00"));
  std::vector<std::string> indexes = IndexFiles();
  EXPECT_EQ(indexes, (std::vector<std::string>{"B.j00", "X.j00"}));
  EXPECT_NE(env_.out.find("Incorrect char(s) in file name: ..\r\n"), std::string::npos);
  EXPECT_NE(env_.out.find("File name conflicts with driver name: COM.ZIP\r\n"), std::string::npos);
  // A refused name leaves nothing behind in the bad folder either.
  EXPECT_TRUE(testkit::ListDir(Settings.BadPath).empty());
}

TEST_F(ImportTest, ASectionLineWithoutANumberOpensNothingUntilABeginLine) {
  // "section one" has no digits, so the uu lines up to the first "end" belong to no section. The
  // begin line then opens section 1 of late.zip without a section line.
  Import({Message({"section one of file foo.zip", kUu, "`", "end",
                   "begin 644 late.zip", kUu, "`", "end"})});
  EXPECT_EQ(IndexFiles(), (std::vector<std::string>{"LATE.j00"}));
  EXPECT_EQ(Body(LoadIndex("LATE.j00")->FindSection(1)->FileName).front(), "begin 644 late.zip");
}

TEST_F(ImportTest, ASectionTooLargeIsReportedAndTheImportGoesOn) {
  std::vector<std::string> lines = {"section 1 of file big.zip"};
  // 1100 lines of 61 characters make 67,100 characters before line ends are counted.
  for (int i = 0; i < 1100; ++i) lines.push_back(kUu);
  Import({Message(lines), Message({"section 1 of file small.zip", kUu, "`", "end"})});
  // Nothing of BIG.ZIP may reach the base, and the message after it must still be stored.
  EXPECT_EQ(IndexFiles(), (std::vector<std::string>{"SMALL.j00"}));
  EXPECT_EQ(Count(env_.out, "Section too large, skipped: BIG.ZIP\r\n"), 1);
  EXPECT_EQ(Count(LogText(), "! 13:04:05  Section too large, skipped: BIG.ZIP\r\n"), 1);
}

TEST_F(ImportTest, JunkLinesAndLinesOutsideMessagesStoreNothing) {
  std::string junk = "section 1 of file early.zip\r\n" + kUu + "\r\n";  // before any message
  junk += "\xC4 1 of 1\r\nsection 1 of file\r\nsum -r/size \r\n";       // no area, no name
  // The explicit length 4 is needed because the literal starts with a zero byte; without it the
  // string would come out empty.
  junk += std::string(3000, 'x') + "\r\n" + std::string("\0\x01\xFF\x1A", 4) + "section 1 of file z.zip\r\n";
  ImportRaw(junk);
  EXPECT_TRUE(IndexFiles().empty());
}

TEST_F(ImportTest, AMissingExportStopsTheImport) {
  run_.importFile = dir_ / "nothing.txt";
  try {
    ImportMode(run_);
    // Reached only when ImportMode returns normally. ADD_FAILURE records the failure without
    // leaving the test, so the checks below still run.
    ADD_FAILURE() << "no Fatal";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_NE(env_.err.find("File: '" + (dir_ / "nothing.txt") + "' not found!"),
            std::string::npos);
  EXPECT_TRUE(IndexFiles().empty());
}

}  // namespace
