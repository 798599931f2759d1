/*
 * Tests section detection at two levels. The plain tests call the search, the uuencode heuristics
 * and the begin-line name parser directly on text in memory. The fixtures run FindSections with a
 * real section writer on a temporary base, then compare the stored files, the console, the log and
 * the fields left in CurSection. Settings, Log and the name lists are global, so each test that
 * depends on them sets them up itself or through its fixture.
 */
#include "scanner/section_detect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/fault_env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// Runs FindNextSection over the whole text and sums up every result:
// "1:NAME/no" (with "L" for a last part), or the bare code.
std::string Walk(const std::string& text) {
  // An exact-size copy, so a read past the text is a read past the buffer.
  std::vector<char> buf(text.begin(), text.end());
  // One scan serves the whole walk, because FindNextSection resumes at scan.Pos. A fresh one on
  // each round would find the first header again.
  TSectionScan scan;
  std::string out;
  // The bound turns a search that stops advancing into a wrong result string instead of an endless
  // loop.
  for (int guard = 0; guard < 20; ++guard) {
    scan.Name.clear();
    scan.IsLast = false;
    int code = FindNextSection(buf.data(), static_cast<uint16_t>(buf.size()), scan);
    if (!out.empty()) out += ' ';
    if (code == kSectionFound)
      out += "1:" + scan.Name + "/" + std::to_string(scan.SectionNo) + (scan.IsLast ? "L" : "");
    else
      out += std::to_string(code);
    // Only this code ends the message. After a header in mid-line (2) or a bad number (3) the
    // search goes on, just as in FindSections.
    if (code == kNoMoreSections) break;
  }
  return out;
}

// Makes n characters, a blank first so that the section number before it stays a word of its own;
// n must be at least 1.
std::string Pad(size_t n) { return " " + std::string(n - 1, 'y'); }

// " of file " must lie wholly within the 60 bytes after the number: 51 bytes of padding plus its 9
// make 60 and pass, 52 make 61 and end the message. In the "sum-line form, not last" row the sum
// line decides: without "entire input file" the part is not the last, even though a grave accent
// and end are there. The 3 in that row comes from the words "section (from", which look like a
// header whose number is not one.
TEST(FindNextSection, Table) {
  struct {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      {"line start, dots", "Section 2 of file foo.bar.zip\r", "1:FOO_BAR.ZIP/2 0"},
      {"after a CR", "hello\rsection 1 of file x.zip\r", "1:X.ZIP/1 0"},
      {"after one blank", "hello\r Section 1 of file x.zip\r", "1:X.ZIP/1 0"},
      {"after LF", "hello\n Section 1 of file x.zip\r", "1:X.ZIP/1 0"},
      {"after two blanks", "hello\r  Section 1 of file x.zip\r", "2 0"},
      {"mid-line", "see section 2 of file x.zip\r", "2 0"},
      {"one blank at offset 0", " Section 1 of file x.zip\r", "1:X.ZIP/1 0"},
      {"header at offset 0", "ection 1 of file x.zip\r", "1:X.ZIP/1 0"},
      {"letter before the letter", "xSection 1 of file x.zip\r", "2 0"},
      {"1 of 3", "Section 1 of 3 of file x.zip\r", "1:X.ZIP/1 0"},
      {"not a number, search goes on",
       "Section one of file x.zip\rSection 2 of file y.zip\r", "3 1:Y.ZIP/2 0"},
      {"number above 16 bits", "Section 70000 of file x.zip\r", "3 0"},
      {"negative number", "Section -1 of file x.zip\r", "3 0"},
      {"of file just inside 60 bytes", "Section 1" + Pad(51) + " of file x.zip\r",
       "1:X.ZIP/1 0"},
      {"of file just outside: the message ends",
       "Section 1" + Pad(52) + " of file x.zip\rSection 2 of file y.zip\r", "0"},
      {"empty name", "Section 1 of file \rSection 2 of file y.zip\r", "0"},
      {"path in the name", "Section 1 of file ..\\..\\evil.zip\r", "1:EVIL.ZIP/1 0"},
      {"lower case and CP866", "Section 1 of file \xA0\xA1.zip\r", "1:\x80\x81.ZIP/1 0"},
      {"sum-line form, last", "Section 3 of file x.zip\rM\rsum -r/size 1/2 section\r"
       "sum -r/size 3/4 entire input file\r", "1:X.ZIP/3L 0"},
      {"sum-line form, not last", "Section 1 of file x.zip\rM\r`\rend\r"
       "sum -r/size 1/2 section (from \"begin\" to \"end\")\r", "1:X.ZIP/1 3 0"},
      {"grave accent form", "Section 1 of file x.zip\rbegin 644 x.zip\rM\r`\rend\r",
       "1:X.ZIP/1L 0"},
      {"grave accent with LF ends", "Section 1 of file x.zip\rM\n`\nend\n", "1:X.ZIP/1 0"},
      // The last-part markers of a later section are not this section's.
      {"two sections, second last",
       "Section 1 of file a.zip\rM1\rSection 2 of file a.zip\rM2\r`\rend\r",
       "1:A.ZIP/1 1:A.ZIP/2L 0"},
      {"stretch ends at the next accepted header only",
       "Section 1 of file a.zip\rsee section 2 of file a.zip\r`\rend\r", "1:A.ZIP/1L 2 0"},
      // Cut short at the end of the text: nothing is read past it.
      {"cut after the marker", "Section", "0"},
      {"cut after the number", "Section 1", "0"},
      {"cut after of file", "Section 1 of file", "0"},
      {"cut inside the name", "Section 1 of file x", "1:X/1 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Walk(c.text), c.expected) << c.what;
}

// n lines of len characters that begin with the right length character.
std::string UuLines(int n, size_t len, char fill) {
  // The first character encodes the byte count of the line: for len 61 it is 60 * 3 / 4 + 32 = 77,
  // an 'M'; for len 2 it is 32, a blank.
  std::string line(1, static_cast<char>((len - 1) * 3 / 4 + 32));
  line += std::string(len - 1, fill);
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\r";
  return out;
}

// A line counts when its first character fits its length, and CheckDeep such lines decide. A wrong
// first character takes one back, so 5 - 1 + 5 = 9 stays below the ten needed. Length 63 is
// skipped without a look at that character, since 62 % 4 is 2. Mode 2 also ignores lines under 5
// characters and those with a byte outside 0x21 to 0x60, which rules out blanks and lower case.
TEST(LooksLikeUu, Modes) {
  // CheckDeep is read from the global Settings, and the rows with ten and nine lines rely on its
  // default.
  Settings = TSettings{};
  struct {
    const char* what;
    std::string text;
    bool mode1, mode2;
  } cases[] = {
      {"ten M lines", UuLines(10, 61, 'A'), true, true},
      {"nine M lines", UuLines(9, 61, 'A'), false, false},
      {"lower case body", UuLines(10, 61, 'a'), true, false},
      {"blanks in body", UuLines(10, 61, ' '), true, false},
      {"short lines count only in mode 1", UuLines(10, 2, 'A'), true, false},
      {"wrong first char undoes a count", UuLines(5, 61, 'A') + "X" + std::string(60, 'A') +
                                              "\r" + UuLines(5, 61, 'A'), false, false},
      {"lines of ignored length", UuLines(10, 63, 'A'), false, false},
  };
  for (const auto& c : cases) {
    const auto len = static_cast<uint16_t>(c.text.size());
    EXPECT_EQ(LooksLikeUuMode1(c.text.data(), len), c.mode1) << c.what;
    EXPECT_EQ(LooksLikeUuMode2(c.text.data(), len), c.mode2) << c.what;
  }
}

TEST(NameFromBeginLine, NamesAreCheckedLikeHeaderNames) {
  // The con.txt row is refused only because CON is in this global list, so the test fills the list
  // itself and empties it again at the end.
  DeviceList.clear();
  DeviceList.Insert("CON");
  struct {
    std::string text;
    const char* name;
    bool last;
  } cases[] = {
      {"x\rbegin 644 pic.jpg\rM\r", "PIC.JPG", false},
      {"begin 644 foo.tar.gz\r", "FOO_TAR.GZ", false},
      {"begin 644 ../../evil\r", "EVIL", false},
      {"begin 644 a+b\r", "", false},
      {"begin 644 con.txt\r", "", false},
      {"begin 644 .j00\r", "", false},
      {"begin 644\r", "", false},
      {"end\rbegin 644 x\r", "X", true},
      {"no begin line here\r", "", false},
  };
  for (const auto& c : cases) {
    // NameFromBeginLine sets the flag but never clears it, so the caller must start with false.
    bool last = false;
    EXPECT_EQ(NameFromBeginLine(c.text.data(), static_cast<uint16_t>(c.text.size()), 0, &last),
              c.name)
        << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
  DeviceList.clear();
}

// Captures the console and holds the clock still.
class CaptureEnv : public testkit::CaptureEnv {
 public:
  CaptureEnv() {
    platform::DateTime t;
    t.year = 1999, t.month = 1, t.day = 2, t.hour = 3, t.minute = 4, t.second = 5;
    SetClock(t);
  }
};

// FindSections with the real section writer on a base of its own.
class FindSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    Settings.UuePath = dir_ / "base/";
    Settings.BadPath = dir_ / "bad/";
    std::filesystem::create_directories(dir_ / "base");
    std::filesystem::create_directories(dir_ / "bad");
    // env_ is a member of the fixture and must not stay installed after it; the pointer kept here
    // is what TearDown puts back.
    previous_ = platform::SetEnv(&env_);
    // Names are compared whole: with COM in the list com.zip is refused, but com1.zip passes.
    for (const char* d : {"CON", "LPT", "NUL", "CLOCK$", "PRN", "AUX", "COM"})
      DeviceList.Insert(d);
    NewMessage();
    Log = new TLogFile(dir_ / "test.log", "test");
  }
  // The reset comes first, while env_ is still installed; the previous environment returns before
  // env_ is destroyed with the fixture.
  void TearDown() override {
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }
  // Replaces the whole CurSection, so no address, offset or flag of the previous message carries
  // over. The writer and its base stay, which lets a later message bring the next part of a file.
  void NewMessage() {
    writer_.CurSection = TCurSection{};
    writer_.CurSection.Area = "TEST.UUE";
    writer_.CurSection.MsgFrom = "Joe Sender";
    writer_.CurSection.MsgTo = "All";
    writer_.CurSection.Subj = "files";
    writer_.CurSection.MsgDate = "02 Jan 99  03:04:05";
  }
  // Copies the text without a terminator, so only the length passed on bounds it; it must fit both
  // the message buffer and 16 bits. True does not mean that something was stored: a header whose
  // name is refused gives true as well.
  bool Scan(const std::string& text) {
    std::memcpy(writer_.MsgTextBuffer(), text.data(), text.size());
    return FindSections(writer_, static_cast<uint16_t>(text.size()));
  }
  std::string Base(const std::string& name) { return testkit::ReadFile(dir_ / ("base/" + name)); }
  std::vector<std::string> Files(const char* sub) { return testkit::ListDir(dir_ / sub); }
  std::string LogText() { return testkit::ClosedLogText(dir_ / "test.log"); }
  size_t Count(const std::string& hay, const std::string& needle) {
    return static_cast<size_t>(testkit::CountOf(hay, needle));
  }

  testkit::TempDir dir_;
  CaptureEnv env_;
  platform::Env* previous_ = nullptr;
  // The order of these two members matters: text_ is built after writer_ and destroyed before it,
  // so the buffer's owner outlives the borrower.
  TSectionWriter writer_;  // the run; text_ borrows its buffer
  TMsgText text_{writer_, kMsgTextSize};
};

// The first stretch runs from offset 0 to the line of the second header, the second from there to
// the end. The grave accent and end lie in the second stretch, so only part 2 is marked as last.
TEST_F(FindSectionsTest, TwoSectionsOfOneFileInOneMessage) {
  ASSERT_TRUE(Scan("\x01MSGID: 2:5020/1 1234ABCD\rintro\r"
                   "section 1 of file a.zip\rONE-BODY\r"
                   "section 2 of file a.zip\rTWO-BODY\r`\rend\r"));
  const std::string first = Base("0000_1.UUE"), second = Base("0000_2.UUE");
  EXPECT_NE(first.find("\x01MSGID: 2:5020/1"), std::string::npos);  // kludges stay with part 1
  EXPECT_NE(first.find("intro\r\n"), std::string::npos);
  EXPECT_NE(first.find("ONE-BODY"), std::string::npos);
  EXPECT_EQ(first.find("TWO-BODY"), std::string::npos);
  // Each CR of the message is stored as CR LF.
  EXPECT_NE(second.find("\r\nsection 2 of file a.zip\r\nTWO-BODY\r\n"), std::string::npos);
  EXPECT_EQ(second.find("ONE-BODY"), std::string::npos);
  EXPECT_EQ(second.find("MSGID"), std::string::npos);
  // ExtractMsgId is given the length of the whole message, not of a stretch, so the address is
  // known although the second stretch holds no MSGID.
  EXPECT_EQ(writer_.CurSection.FromAddr, "2:5020/1");
  // Complete once, after part 2: part 1 alone is not taken as the last.
  EXPECT_EQ(Count(env_.out, "Received 'A.ZIP'"), 1u);
  EXPECT_EQ(writer_.ReceivedList.size(), 1u);
}

// The second message closes a.zip and opens b.zip. The end marker stands before b.zip's header, so
// it completes a.zip alone, and part 2 joins group 0000 that the first message began.
TEST_F(FindSectionsTest, LastPartOfOneFileThenFirstOfAnother) {
  ASSERT_TRUE(Scan("section 1 of file a.zip\rA-ONE\r"));
  NewMessage();
  ASSERT_TRUE(Scan("section 2 of file a.zip\rA-TWO\r`\rend\r"
                   "section 1 of file b.zip\rB-ONE\r"));
  // Groups: A is 0000, B is 0001.
  const std::string aTwo = Base("0000_2.UUE"), bOne = Base("0001_1.UUE");
  EXPECT_NE(aTwo.find("A-TWO"), std::string::npos);
  EXPECT_EQ(aTwo.find("B-ONE"), std::string::npos);
  EXPECT_NE(bOne.find("B-ONE"), std::string::npos);
  EXPECT_EQ(bOne.find("A-TWO"), std::string::npos);
  EXPECT_NE(env_.out.find("Received 'A.ZIP'"), std::string::npos);
  EXPECT_EQ(env_.out.find("Received 'B.ZIP'"), std::string::npos);
  ASSERT_EQ(writer_.ReceivedList.size(), 1u);
  // The list holds the name of the index file, not that of the received file.
  EXPECT_EQ(UpperStr(writer_.ReceivedList[0]), "A.J00");
}

TEST_F(FindSectionsTest, OneHeaderMessageIsStoredWhole) {
  const std::string text = "before\rSection 1 of file x.zip\rbody\r";
  ASSERT_TRUE(Scan(text));
  EXPECT_EQ(writer_.CurSection.TextStart, 0);
  // The size counts the message's own bytes, from offset 0 and with single CRs: 7 for the "before"
  // line, 24 for the header and 5 for the body make 36.
  EXPECT_EQ(writer_.CurSection.TextSize, text.size());
  EXPECT_NE(Base("0000_1.UUE").find("before\r\nSection 1 of file x.zip\r\nbody\r\n"),
            std::string::npos);
  EXPECT_NE(env_.out.find("Section 1 of file X.ZIP.\r\n"), std::string::npos);
}

// The first check that fails is the one reported: characters, skip mask, device name, then
// subject. Rows that break two rules pin this order: nul.exe matches *.EXE and a device but is
// reported as a twit name, and com.zip is refused for its name before its subject is looked at.
TEST_F(FindSectionsTest, NameChecksInOrder) {
  SkipFileList.Insert("*.EXE");
  TwitSubjList.Insert("warez");
  struct {
    const char* name;
    const char* subject;
    const char* console;
    const char* log;
  } cases[] = {
      {"a+b.zip", "files", "Incorrect char(s) in file name: A+B.ZIP\r\n",
       "Incorrect char(s) in file name: A+B.ZIP\r\n"},
      // Bad characters are reported before the skip mask and the device names.
      {"con~.exe", "files", "Incorrect char(s) in file name: CON~.EXE\r\n",
       "Incorrect char(s) in file name: CON~.EXE\r\n"},
      {".", "files", "Incorrect char(s) in file name: .\r\n",
       "Incorrect char(s) in file name: .\r\n"},
      // It would make a hidden index (.j00) that no listing shows.
      {".zip", "files", "Incorrect char(s) in file name: .ZIP\r\n",
       "Incorrect char(s) in file name: .ZIP\r\n"},
      {"virus.exe", "files", "Twit name: VIRUS.EXE\r\n", "Twit filename: VIRUS.EXE\r\n"},
      {"nul.exe", "files", "Twit name: NUL.EXE\r\n", "Twit filename: NUL.EXE\r\n"},
      {"com.zip", "free warez", "File name conflicts with driver name: COM.ZIP\r\n",
       "File name conflicts with device name: COM.ZIP\r\n"},
      {"ok.zip", "free warez", "Twit word in subject: free warez\r\n",
       "Twit word in subject: free warez\r\n"},
  };
  for (const auto& c : cases) {
    NewMessage();
    writer_.CurSection.Subj = c.subject;
    env_.out.clear();
    EXPECT_TRUE(Scan(std::string("Section 1 of file ") + c.name + "\rbody\r")) << c.name;
    EXPECT_NE(env_.out.find(c.console), std::string::npos) << c.name << ": " << env_.out;
    EXPECT_EQ(env_.out.find("Creating"), std::string::npos) << c.name;
  }
  // The log is read once, after all the cases, and each message must be there exactly once.
  // Console and log wordings differ for some checks, hence the two columns.
  const std::string log = LogText();
  for (const auto& c : cases) EXPECT_EQ(Count(log, std::string("  ") + c.log), 1u) << c.log;
  EXPECT_TRUE(Files("base").empty());

  // Names that pass: a device name with a digit, a subject in another case.
  Log = new TLogFile(dir_ / "test.log", "test");
  NewMessage();
  // The subject word is matched with its case, so "warez" does not catch this one.
  writer_.CurSection.Subj = "FREE WAREZ";
  ASSERT_TRUE(Scan("Section 1 of file com1.zip\rbody\r"));
  EXPECT_EQ(Files("base").size(), 2u);  // section file and index
}

class NonStandardTest : public FindSectionsTest {
 protected:
  // uuencode's own output (LF line ends) for a file of 2000 bytes.
  std::string Uuencode(const std::string& beginName) {
    // The step of 7 shares no factor with 256, so the data runs through all byte values. 2000
    // bytes give 44 full lines of 45 bytes, far more than the ten the heuristics need.
    std::string data;
    for (int i = 0; i < 2000; ++i) data += static_cast<char>(i * 7 + 3);
    testkit::WriteFile(dir_ / "input.bin", data);
    testkit::ProcResult r = testkit::RunProcess("uuencode", {dir_ / "input.bin", beginName});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
  }
};

TEST_F(NonStandardTest, UuencodeOutputIsStoredAsBadSectionInBothModes) {
  REQUIRE_PEERS("uuencode");
  const std::string text = Uuencode("pic.jpg");
  // rfind from position 0 is a test for the start of the text; the file name expected below comes
  // from this line.
  ASSERT_EQ(text.rfind("begin 644 pic.jpg\n", 0), 0u);
  for (uint8_t mode : {0, 1}) {
    Settings.BadScanMode = mode;
    // Without a fresh writer and an empty directory, the second mode could pass on the PIC.UUE
    // left by the first.
    writer_.Reset();
    std::filesystem::remove_all(dir_ / "bad");
    std::filesystem::create_directories(dir_ / "bad");
    NewMessage();
    env_.out.clear();
    EXPECT_TRUE(Scan(text)) << int(mode);
    EXPECT_NE(env_.out.find("Non-standard type of uu-code detected!\r\n"), std::string::npos);
    EXPECT_EQ(Files("bad"), std::vector<std::string>{"PIC.UUE"}) << int(mode);
    EXPECT_TRUE(writer_.CurSection.IsBad);
    EXPECT_EQ(writer_.CurSection.SectionNo, 0);
    EXPECT_EQ(writer_.CurSection.TextSize, text.size());
  }
  EXPECT_TRUE(Files("base").empty());
}

TEST_F(NonStandardTest, NothingStoredWithCheckOff) {
  REQUIRE_PEERS("uuencode");
  // With no header in the text and this check off, FindSections has nothing left to try and
  // returns false.
  Settings.CheckUuCode = 0;
  EXPECT_FALSE(Scan(Uuencode("pic.jpg")));
  EXPECT_TRUE(Files("bad").empty());
  EXPECT_TRUE(Files("base").empty());
}

// The bad directory lies two levels down so that ../../evil, if it were followed, would land in
// the temporary directory itself, where the recursive count below would see it.
TEST_F(NonStandardTest, BeginLinePathStaysInBadPath) {
  REQUIRE_PEERS("uuencode");
  std::filesystem::create_directories(dir_ / "deep/er");
  Settings.BadPath = dir_ / "deep/er/";
  EXPECT_TRUE(Scan(Uuencode("../../evil")));
  EXPECT_EQ(Files("deep/er"), std::vector<std::string>{"EVIL.UUE"});
  EXPECT_EQ(Files("deep"), std::vector<std::string>{"er"});
  int evil = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
    evil += UpperStr(e.path().filename().string()).find("EVIL") != std::string::npos;
  EXPECT_EQ(evil, 1);
}

// Ten matching lines are enough for detection, but no begin line supplies a name, so the writer
// has to choose one. The text is built by hand and needs no uuencode program.
TEST_F(NonStandardTest, WithoutBeginLineTheBadSectionHasNoName) {
  ASSERT_TRUE(Scan(UuLines(10, 61, 'M')));
  EXPECT_EQ(Files("bad"), std::vector<std::string>{"BAD_0.UUE"});
}

}  // namespace
