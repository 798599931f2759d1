#include "base/section_writer.h"

#include "base/index_golden.h"
#include "base/section_test_fixture.h"
#include "base/uudecoder.h"
#include "common/program.h"
#include "common/version.h"

namespace {

// uuencode of data as "begin 644 name" ... "`" "end", grave accents for zero.
std::vector<std::string> UuLines(const std::string& data, const std::string& name) {
  auto enc = [](unsigned v) { return static_cast<char>(v ? v + 32 : '`'); };
  std::vector<std::string> lines{"begin 644 " + name};
  for (size_t i = 0; i < data.size(); i += 45) {
    size_t n = std::min<size_t>(45, data.size() - i);
    std::string line(1, enc(static_cast<unsigned>(n)));
    for (size_t j = 0; j < n; j += 3) {
      unsigned char a = data[i + j];
      unsigned char b = j + 1 < n ? data[i + j + 1] : 0;
      unsigned char c = j + 2 < n ? data[i + j + 2] : 0;
      line += enc(a >> 2);
      line += enc(((a & 3) << 4) | (b >> 4));
      line += enc(((b & 15) << 2) | (c >> 6));
      line += enc(c & 63);
    }
    lines.push_back(line);
  }
  lines.push_back("`");
  lines.push_back("end");
  return lines;
}

// Large enough that uudeview takes each section file for uu-code.
std::string Payload() {
  std::string data;
  for (int i = 0; i < 6000; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
  return data;
}

// The three messages that carry FOO.BIN, as a file splitter posts them.
std::vector<std::string> ThreeMessages() {
  std::vector<std::string> uu = UuLines(Payload(), "foo.bin");
  std::vector<std::string> texts;
  const size_t per = (uu.size() + 2) / 3;
  for (int part = 0; part < 3; ++part) {
    std::string t = "\x01MSGID: 2:5020/1042 3a2b1c0" + std::to_string(part) + "\r";
    t += "section " + std::to_string(part + 1) + " of file foo.bin  < uuencode 5.22 >\r\r";
    for (size_t i = part * per; i < std::min(uu.size(), (part + 1) * per); ++i) t += uu[i] + "\r";
    t += "\r--- GoldED\r * Origin: a node (2:5020/1042)\rSEEN-BY: 5020/1\r\x01PATH: 5020/1\r";
    texts.push_back(t);
  }
  return texts;
}

TEST_F(SectionWriterTest, OneCompleteSectionConsoleAndLog) {
  SetSection("FOO.BIN", 1, "line one\rline two\r", true);
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(env_.out,
            "Creating: 0000_1.UUE...Ok.\r\n"
            "Received 'FOO.BIN' from area 'FIDO.UUE'\r\n");
  std::string log = LogText();
  EXPECT_NE(log.find("+ 13:04:05  Msg#7)...\r\n"
                     "  13:04:05  Area: FIDO.UUE\r\n"
                     "  13:04:05  From: Ann Smith, 2:5020/1042\r\n"
                     "  13:04:05  To  : All\r\n"
                     "  13:04:05  Subj: foo files\r\n"
                     "+ 13:04:05  FOO.BIN [1], 0000_1.UUE, 18b.\r\n"
                     "= 13:04:05  RCVD: FOO.BIN (FIDO.UUE, 1, 18b)\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "FOO.j00"}));
}

// Whatever order the sections come in, they make one index and one group,
// the file is reported once, and the section files decode to the original.
TEST_F(SectionWriterTest, ThreeSectionsInAnyOrder) {
  const std::vector<std::string> texts = ThreeMessages();
  for (const std::vector<int>& order : {std::vector<int>{1, 2, 3}, std::vector<int>{3, 1, 2}}) {
    SCOPED_TRACE(testing::PrintToString(order));
    UseBase("order" + std::to_string(order[0]));
    writer_.ReceivedList.clear();
    env_.out.clear();
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
    const std::string logBefore = testkit::ReadFile(dir_ / "VELDRIM.LOG");

    // The index file as docs/uue-base.md describes it.
    GoldenBytes golden;
    golden.L(0x14000000).S("FOO.BIN").S("FIDO.UUE").S("FOO.j00").S("Ann Smith").S("All");
    golden.S("01 Jan 97  12:34:56").S("foo files").L(3);
    uint32_t total = 0;
    for (int no : order) {
      SetSection("FOO.BIN", static_cast<uint16_t>(no), texts[no - 1], no == 3);
      writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
      golden.Section("0000_" + std::to_string(no) + ".UUE", no, kAnnTime, kAnnSum,
                     static_cast<uint32_t>(texts[no - 1].size()));
      total += static_cast<uint32_t>(texts[no - 1].size());
    }
    // The index is written before it is asked whether it is complete.
    golden.L(0).L(3).L(0).L(0).L(0).L(total).Zeros(5).L(2).L(5020).L(1042).L(0).Zeros(16);

    EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "0000_2.UUE", "0000_3.UUE",
                                                     "FOO.j00"}));
    EXPECT_EQ(ReadUue("FOO.j00"), golden.str());
    EXPECT_EQ(Count(env_.out, "Received 'FOO.BIN' from area 'FIDO.UUE'\r\n"), 1);
    std::string log = LogText().substr(logBefore.size());
    EXPECT_EQ(Count(log, "RCVD: FOO.BIN (FIDO.UUE, 3, " + std::to_string(total) + "b)\r\n"), 1);
    EXPECT_EQ(writer_.ReceivedList.size(), 1u);
    EXPECT_TRUE(writer_.ReceivedList.Contains("FOO.j00"));

    std::string out = dir_ / "decoded.bin";
    {
      platform::BufStream s(out, platform::OpenMode::kCreate);
      UuDecodeCheck check{};
      for (int no = 1; no <= 3; ++no)
        DecodeSectionFile(UuePath("0000_" + std::to_string(no) + ".UUE"), s, check);
      ASSERT_TRUE(s.Close());
    }
    EXPECT_EQ(testkit::ReadFile(out), Payload());

    if (testkit::HavePeer("uudeview")) {
      std::string outDir = dir_ / ("uudeview" + std::to_string(order[0]));
      std::filesystem::create_directories(outDir);
      auto r = testkit::RunProcess("uudeview", {"-i", "-o", "-p", outDir + "/", UuePath("0000_1.UUE"),
                                                UuePath("0000_2.UUE"), UuePath("0000_3.UUE")});
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_EQ(testkit::ReadFile(outDir + "/foo.bin"), Payload()) << r.out;
    }
  }
}

TEST_F(SectionWriterTest, DupeOfACompleteFileReportsItAgainButListsItOnce) {
  SetSection("FOO.BIN", 1, "only section\r\r", true);
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(Count(env_.out, "Received 'FOO.BIN'"), 2);
  EXPECT_EQ(writer_.ReceivedList.size(), 1u);
}

TEST_F(SectionWriterTest, RepeatedSectionBySectionExist) {
  struct Case {
    const char* name;
    uint8_t mode;
    std::vector<std::string> files;
    std::string firstFile;  // content of 0000_1.UUE: which texts, in order
    std::string dupeName;   // the dupe record's file, empty for none
    std::string console;    // a line the repeat shows
  };
  const Case cases[] = {
      {"overwrite", 0, {"0000_1.UUE", "FOO.j00"}, "B", "0000_1.UUE", "Creating: 0000_1.UUE..."},
      {"append", 1, {"0000_1.UUE", "FOO.j00"}, "AB", "0000_1.UUE", "Appending to "},
      {"rename", 2, {"0000_1.D00", "0000_1.UUE", "FOO.j00"}, "A", "0000_1.D00",
       "0000_1.UUE already exist, \r\n"},
      {"skip", 3, {"0000_1.UUE", "FOO.j00"}, "A", "", "0000_1.UUE\r\n"},
  };
  const std::string textA = "first copy text\r\r", textB = "second copy, other text\r\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBase(c.name);
    Settings.SectionExist = c.mode;
    SetSection("FOO.BIN", 1, textA);
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    const std::string indexBefore = ReadUue("FOO.j00");
    env_.out.clear();
    SetSection("FOO.BIN", 1, textB);
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());

    EXPECT_EQ(UueFiles(), c.files);
    std::string first = ReadUue("0000_1.UUE");
    EXPECT_EQ(Count(first, "\xFE Generated by VELDRIM/DPMI v1.5"), static_cast<int>(c.firstFile.size()));
    size_t a = first.find("first copy text"), b = first.find("second copy, other text");
    EXPECT_EQ(a != std::string::npos, c.firstFile.find('A') != std::string::npos);
    EXPECT_EQ(b != std::string::npos, c.firstFile.find('B') != std::string::npos);
    if (c.firstFile == "AB") {
      EXPECT_LT(a, b);
    }
    EXPECT_NE(env_.out.find(c.console), std::string::npos) << env_.out;

    auto index = LoadIndex("FOO.j00");
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->Sections.size(), 1u);
    const TSectionRecord& s = *index->Sections[0];
    if (c.dupeName.empty()) {
      EXPECT_EQ(ReadUue("FOO.j00"), indexBefore);
    } else {
      ASSERT_EQ(s.Dupes.size(), 1u);
      EXPECT_EQ(s.Dupes[0]->FileName, c.dupeName);
      EXPECT_EQ(s.Dupes[0]->Size, 0);
      EXPECT_EQ(index->TotalBytes, static_cast<int32_t>(textA.size() + textB.size()));
    }
  }
  EXPECT_NE(env_.out.find("Skipped section: " + UuePath("0000_1.UUE")), std::string::npos);
}

// A dangling symbolic link at a name the writer would take counts as taken:
// never followed, never a reason to stop.
TEST_F(SectionWriterTest, DanglingLinksCountAsTaken) {
  struct Case {
    const char* name;
    uint8_t mode;
    const char* link;  // in the base, made before the second section
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"overwrite", 0, "0000_2.UUE", {"0000_1.UUE", "0000_2.UUE", "0001_1.UUE", "BAR.j00", "FOO.j00"}},
      {"append", 1, "0000_2.UUE", {"0000_1.UUE", "0000_2.UUE", "0001_1.UUE", "BAR.j00", "FOO.j00"}},
      {"rename", 2, "0000_2.UUE",
       {"0000_1.UUE", "0000_2.D00", "0000_2.UUE", "0001_1.UUE", "BAR.j00", "FOO.j00"}},
      {"skip", 3, "0000_2.UUE", {"0000_1.UUE", "0000_2.UUE", "0001_1.UUE", "BAR.j00", "FOO.j00"}},
      {"index", 0, "BAR.j00", {"0000_1.UUE", "0000_2.UUE", "0001_1.UUE", "BAR.j00", "BAR.j01",
                               "FOO.j00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBase(c.name);
    Settings.SectionExist = c.mode;
    SetSection("FOO.BIN", 1, "first\r");
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    const std::string victim = dir_ / (std::string(c.name) + "/victim");
    std::filesystem::create_symlink(victim, UuePath(c.link));
    SetSection("FOO.BIN", 2, "second\r");
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    SetSection("BAR.BIN", 1, "other\r");
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());

    EXPECT_EQ(UueFiles(), c.files);
    EXPECT_FALSE(std::filesystem::exists(victim));
    // Overwritten and appended to: the link itself is replaced by the file.
    EXPECT_EQ(std::filesystem::is_symlink(UuePath(c.link)), c.mode >= 2 || c.link[0] == 'B');
    auto bar = LoadIndex(std::string(c.name) == "index" ? "BAR.j01" : "BAR.j00");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Sections.size(), 1u);
  }
  // A bad section's name held by a dangling link goes on to the next one.
  std::filesystem::create_symlink(dir_ / "victim", Settings.BadPath + "X.UUE");
  SetSection("X.ZIP", 0, "bad\r");
  writer_.CurSection.IsBad = true;
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_TRUE(testkit::Exists(Settings.BadPath + "X.U00"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "victim"));
}

// Which index a section joins: same name and area, and for a section number
// the index already holds, the same sender and message time.
TEST_F(SectionWriterTest, IndexMatching) {
  struct Step {
    const char* from;
    const char* date;
    const char* area;
    uint16_t no;
    const char* index;   // the index it lands in
    const char* file;    // its section file
  };
  const Step steps[] = {
      {"Ann Smith", "01 Jan 97  12:34:56", "FIDO.UUE", 1, "FOO.j00", "0000_1.UUE"},
      {"Bob Brown", "01 Jan 97  12:34:56", "FIDO.UUE", 1, "FOO.j01", "0001_1.UUE"},
      {"Bob Brown", "02 Jan 97  10:00:00", "FIDO.UUE", 2, "FOO.j00", "0000_2.UUE"},
      {"Ann Smith", "03 Jan 97  12:34:56", "FIDO.UUE", 1, "FOO.j02", "0002_1.UUE"},
      {"Ann Smith", "01 Jan 97  12:34:56", "OTHER.UUE", 3, "FOO.j03", "0003_3.UUE"},
      {"Ann Smith", "01 Jan 97  12:34:56", "FIDO.UUE", 1, "FOO.j00", "0000_1.D00"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file);
    SetSection("FOO.BIN", step.no, "text\r\r");
    writer_.CurSection.MsgFrom = step.from;
    writer_.CurSection.MsgDate = step.date;
    writer_.CurSection.Area = step.area;
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    ASSERT_TRUE(testkit::Exists(UuePath(step.file)));
    auto index = LoadIndex(step.index);
    ASSERT_NE(index, nullptr);
    const TSectionRecord* s = index->FindSection(step.no);
    ASSERT_NE(s, nullptr);
    const std::string& last = s->Dupes.empty() ? s->FileName : s->Dupes.back()->FileName;
    EXPECT_EQ(last, step.file);
    EXPECT_EQ(index->Area, step.area);
  }
  EXPECT_EQ(LoadIndex("FOO.j00")->Sections.size(), 2u);
}

// A message date that doesn't parse warns wherever the time is needed: when
// an index holding the section is tested, and when the section is recorded.
TEST_F(SectionWriterTest, UnparsedDateWarnsAtEachUse) {
  const std::string warning = "Incorrect timefield format!\r\n";
  SetSection("FOO.BIN", 1, "text\r\r");
  writer_.CurSection.MsgDate = "no date";
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(env_.out, "Creating: 0000_1.UUE...Ok.\r\n" + warning);
  env_.out.clear();
  // the same time (0) again: a dupe of the section
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(env_.out, warning + UuePath("0000_1.UUE") + " already exist, \r\n" +
                          "Creating: 0000_1.D00...Ok.\r\n" + warning);
  ASSERT_EQ(LoadIndex("FOO.j00")->Sections[0]->Dupes.size(), 1u);
}

// A group stays taken while any file of it is left, dupe files included.
TEST_F(SectionWriterTest, GroupTakenByAnyOfItsFiles) {
  testkit::WriteFile(UuePath("0000_2.D01"), "old dupe");
  testkit::WriteFile(UuePath("0001_1.UUE"), "old section");
  SetSection("FOO.BIN", 1, "text\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(LoadIndex("FOO.j00")->Group, 2);
  SetSection("BAR.BIN", 1, "text\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(LoadIndex("BAR.j00")->Group, 3);
  EXPECT_EQ(ReadUue("0001_1.UUE"), "old section");
}

TEST_F(SectionWriterTest, DamagedIndexIsCorrected) {
  testkit::WriteFile(UuePath("FOO.j00"), std::string("\0\0\0\x14\x07" "FOO", 8));
  testkit::WriteFile(UuePath("FOO.JPG"), "not an index");
  testkit::WriteFile(UuePath("0000_1.UUE"), "a section of the lost index");
  SetSection("FOO.BIN", 1, "text\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_NE(env_.out.find("Invalid file format: FOO.j00, corrected.\r\n"), std::string::npos);
  auto index = LoadIndex("FOO.j00");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->FileName, "FOO.BIN");
  EXPECT_EQ(index->Group, 1);
  ASSERT_EQ(index->Sections.size(), 1u);
  EXPECT_EQ(index->Sections[0]->FileName, "0001_1.UUE");
  EXPECT_EQ(ReadUue("FOO.JPG"), "not an index");
  EXPECT_EQ(ReadUue("0000_1.UUE"), "a section of the lost index");
  EXPECT_NE(LogText().find("! 13:04:05  Invalid format: FOO.j00, corrected.\r\n"), std::string::npos);
}

TEST_F(SectionWriterTest, FrozenIndexGrowsWithoutSectionFile) {
  SetSection("FOO.BIN", 1, "text\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  auto index = LoadIndex("FOO.j00");
  index->Frozen = 1;
  writer_.WriteIndexFile(*index);
  env_.out.clear();
  SetSection("FOO.BIN", 2, "second section\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(env_.out, "Ignored freezed file!\r\n");
  EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "FOO.j00"}));
  index = LoadIndex("FOO.j00");
  ASSERT_EQ(index->Sections.size(), 2u);
  EXPECT_EQ(index->Sections[1]->SectionNo, 2);
  EXPECT_EQ(index->TotalBytes, 6 + 16);
  EXPECT_NE(LogText().find("+ 13:04:05  Freezed: FOO.BIN...\r\n"), std::string::npos);
}

// A write that fails anywhere stops the program and leaves the base exactly
// as it was before the section: no half-written file, no index that names a
// missing one.
TEST_F(SectionWriterTest, FailedWriteLeavesBaseAsItWas) {
  using platform::FaultOp;
  struct Case {
    const char* name;
    uint8_t mode;      // SECTIONEXIST for the repeat
    const char* file;  // BAR.BIN: a file the base has no index for yet
    uint16_t no;       // 2: a new section file; 1: the same section again
    FaultOp op;
    int nth;
    bool atIndex;  // the section file was finished ("Ok.") before the failure
  };
  // New files are created in place, existing ones rewritten through a
  // temporary that replaces them.
  const Case cases[] = {
      {"new: section create", 0, "FOO.BIN", 2, FaultOp::kCreate, 1, false},
      {"new: section write", 0, "FOO.BIN", 2, FaultOp::kWrite, 1, false},
      {"new: index create", 0, "FOO.BIN", 2, FaultOp::kCreate, 2, true},
      {"new: index write", 0, "FOO.BIN", 2, FaultOp::kWrite, 2, true},
      {"new: index replace", 0, "FOO.BIN", 2, FaultOp::kReplace, 1, true},
      {"new index: section write", 0, "BAR.BIN", 1, FaultOp::kWrite, 1, false},
      {"new index: index create", 0, "BAR.BIN", 1, FaultOp::kCreate, 2, true},
      {"new index: index write", 0, "BAR.BIN", 1, FaultOp::kWrite, 2, true},
      {"append: section write", 1, "FOO.BIN", 1, FaultOp::kWrite, 1, false},
      {"append: index write", 1, "FOO.BIN", 1, FaultOp::kWrite, 2, true},
      {"append: section replace", 1, "FOO.BIN", 1, FaultOp::kReplace, 1, true},
      {"overwrite: section write", 0, "FOO.BIN", 1, FaultOp::kWrite, 1, false},
      {"overwrite: index write", 0, "FOO.BIN", 1, FaultOp::kWrite, 2, true},
      {"rename: index write", 2, "FOO.BIN", 1, FaultOp::kWrite, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBase(std::string("fault") + std::to_string(&c - cases));
    Settings.SectionExist = c.mode;
    SetSection("FOO.BIN", 1, "the first section\r\r");
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    const auto before = Snapshot();
    CloseLog();  // only the base's own writes are counted
    env_.FailNth(c.op, c.nth);
    // Small enough for one write per file.
    SetSection(c.file, c.no, std::string(2000, 'x') + "\r\r");
    EXPECT_THROW(writer_.WriteSection(writer_.CurSection, writer_.MsgTextView()), FatalExit);
    env_.FailNth(c.op, 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(env_.out.find("Error writting file!\r\n"), std::string::npos);
    EXPECT_EQ(env_.out.find("Ok.\r\nError writting file!") != std::string::npos, c.atIndex);
    env_.out.clear();
  }
}

TEST_F(SectionWriterTest, DiskFullLeavesBaseAsItWas) {
  SetSection("FOO.BIN", 1, "the first section\r\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  const auto before = Snapshot();
  CloseLog();
  env_.SetDiskBudget(100);
  SetSection("FOO.BIN", 2, std::string(6000, 'x') + "\r\r");
  EXPECT_THROW(writer_.WriteSection(writer_.CurSection, writer_.MsgTextView()), FatalExit);
  env_.SetDiskBudget(-1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(SectionWriterTest, EraseSectionFiles) {
  TIndexRecord index("FOO.BIN", "FOO.j00", 0);
  index.AddSection("0000_1.UUE", 1, false, 0, 0, 1)->AddDupe("0000_1.D00", 1, false, 0, 0);
  index.AddSection("0000_2.UUE", 2, false, 0, 0, 1);  // already gone
  index.AddSection("../outside.txt", 3, false, 0, 0, 1);
  for (const char* f : {"0000_1.UUE", "0000_1.D00", "FOO.j00"}) testkit::WriteFile(UuePath(f), "x");
  testkit::WriteFile(Settings.UuePath + "../outside.txt", "keep");
  EXPECT_TRUE(EraseSectionFiles(index));
  EXPECT_EQ(UueFiles(), std::vector<std::string>{"FOO.j00"});
  EXPECT_EQ(testkit::ReadFile(Settings.UuePath + "../outside.txt"), "keep");
  EXPECT_TRUE(EraseSectionFiles(TIndexRecord("BAR.BIN", "BAR.j00", 1)));
}

}  // namespace

namespace {

// While writes are held back, a new index is journaled with its group
// before the first file of the group is made (the index itself is written
// in place), a new section file of an index on disk by its name, and the
// journal is emptied once the indexes are written.
TEST_F(SectionWriterTest, HeldWritesAreJournaledUntilTheirIndexIsWritten) {
  const std::string lockPath = UuePath("VELDRIM.LCK");
  std::unique_ptr<platform::File> journal;
  ASSERT_EQ(platform::GetEnv()->Open(lockPath, platform::OpenMode::kAppend, &journal),
            platform::kDosOk);
  writer_.HoldIndexWrites(true, journal.get());
  SetSection("FOO.BIN", 1, "one\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "VELDRIM.LCK"}));
  EXPECT_EQ(testkit::ReadFile(lockPath), "0000_* FOO.j00\r\n");
  SetSection("FOO.BIN", 3, "three\r", true);
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(testkit::ReadFile(lockPath), "0000_* FOO.j00\r\n");
  writer_.FlushIndexFiles();
  EXPECT_EQ(testkit::ReadFile(lockPath), "");
  EXPECT_TRUE(testkit::Exists(UuePath("FOO.j00")));

  SetSection("FOO.BIN", 2, "two\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_EQ(testkit::ReadFile(lockPath), "0000_2.UUE FOO.j00\r\n");
  writer_.HoldIndexWrites(false);
  EXPECT_EQ(testkit::ReadFile(lockPath), "");
  ASSERT_NE(LoadIndex("FOO.j00"), nullptr);
  EXPECT_EQ(LoadIndex("FOO.j00")->Sections.size(), 3u);
}

// What a killed run journaled and no index names goes: a section file of an
// index on disk, a new index written in place with the files of its group.
// A file named by its index, files that aren't ours, names not of our form
// and a line the kill cut stay; the journal is emptied.
TEST_F(SectionWriterTest, JournalOfAKilledRunIsRecovered) {
  Settings.Logging = kLoggingFull;
  SetSection("FOO.BIN", 1, "one\r");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());  // FOO.j00 names 0000_1.UUE
  const std::string ours = std::string(kGeneratedByLine) + "\r\n* File: FOO.BIN, Normal";
  testkit::WriteFile(UuePath("0000_2.UUE"), ours);
  testkit::WriteFile(UuePath("0001_1.UUE"), "");
  testkit::WriteFile(UuePath("0001_2.D00"), ours);
  testkit::WriteFile(UuePath("0001_3.UUE"), "another program's file");
  testkit::WriteFile(UuePath("BAR.j00"), std::string("\0\0\0\x14", 4));
  testkit::WriteFile(UuePath("0002_1.UUE"), "another program's file");
  testkit::WriteFile(UuePath("0000_3.UUE"), ours);
  testkit::WriteFile(UuePath("notes.txt"), ours);
  const std::string lockPath = UuePath("VELDRIM.LCK");
  testkit::WriteFile(lockPath,
                     "0000_1.UUE FOO.j00\r\n0000_2.UUE FOO.j00\r\n0001_* BAR.j00\r\n"
                     "0002_1.UUE BAZ.j00\r\n../notes.txt FOO.j00\r\n"
                     "0000_3.UUE FOO.j0");
  std::unique_ptr<platform::File> journal;
  ASSERT_EQ(platform::GetEnv()->Open(lockPath, platform::OpenMode::kAppend, &journal),
            platform::kDosOk);
  RecoverSectionJournal(lockPath, *journal);
  EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "0000_3.UUE", "0001_3.UUE",
                                                  "0002_1.UUE", "FOO.j00", "VELDRIM.LCK",
                                                  "notes.txt"}));
  EXPECT_EQ(testkit::ReadFile(lockPath), "");
  const std::string log = LogText();
  for (const char* gone : {"0000_2.UUE", "0001_1.UUE", "0001_2.D00", "BAR.j00"})
    EXPECT_EQ(Count(log, "Stale temporary removed: " + UuePath(gone)), 1) << gone << "\n" << log;
}

}  // namespace
