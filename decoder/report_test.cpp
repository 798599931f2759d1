/*
 * Drives file and message reports through a fake platform Env and compares, byte by byte, what
 * they leave in a directory of their own. The fixture fixes the clock, resets the program state
 * and installs the Env, so the names, dates and serials can be written down in advance. The
 * expected texts are put together from the small builders below. Later tests make a rename, a
 * write or a sync fail, trace the order of file operations, and hand a finished message to a real
 * tosser.
 */
#include "decoder/report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log.h"
#include "common/settings.h"
#include "platform/find.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/recording_env.h"
#include "tests/testkit/testkit.h"

namespace {

constexpr uint8_t kFile = 1, kMsg = 2;

const std::string kHead = "\r\nSome new file(s) received and decoded by veldrim:\r\n\r\n";
const std::string kEnd = "\r\n...end of report.\r\n--- VELDRIM v1.5/DPMI\r\n";
const std::string kContinued = "\r\n...to be continue...\r\n--- VELDRIM v1.5/DPMI\r\n";
// An entry's name and size take 22 columns and one blank follows: "FOO.ZIP" (7), 11 spaces, "1234"
// (4) and the blank make 23. Further description lines start under the first.
const std::string kIndent(23, ' ');
// The kludges of a report message from and to 2:5020/1 (no point).
std::string Kludges(const std::string& serial) {
  return "\x01INTL 2:5020/1 2:5020/1\r\n\x01MSGID 2:5020/1 " + serial +
         "\r\n\x01PID veldrim/DPMI v1.5 internal poster\r\n";
}
// The callers give the fill as 70 less the length of the area name, but not below zero: 62 for the
// 8 characters of FIDO.UUE, 61 for R50.FILES, 0 for a name of 72.
std::string Heading(const std::string& area, int fill) {
  return "\r\n\r\n> \xC4\xC4 " + area + " " + std::string(fill, '\xC4') + "\r\n\r\n";
}
// "line from" ... "line to", the description lines of a long entry.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}
// The description lines after the first, which stands beside the name and size and so isn't passed
// in here.
std::string Further(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += kIndent + line + "\r\n";
  return text;
}

// A capturing Env whose first rename finds its target just taken by
// another program, as when a tosser writes netmail between our search and
// our rename.
class RaceEnv : public testkit::CaptureEnv {
 public:
  int Rename(const std::string& from, const std::string& to) override {
    if (takeNextRename) {
      // Cleared before the rename goes on, so only one target is taken and the report's next try
      // can succeed.
      takeNextRename = false;
      takenPath = to;
      // Written past the Env, straight to the host path, so the rename below meets an existing
      // file that the report's own search could not have seen.
      testkit::WriteFile(HostPath(to), "tosser's netmail");
    }
    return CaptureEnv::Rename(from, to);
  }
  bool takeNextRename = false;
  std::string takenPath;
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    // Every date and serial expected below follows from this time unless a test sets another.
    env_.SetClock({2026, 12, 31, 10, 0, 0});
    previous_ = platform::SetEnv(&env_);
    NewRun();
  }
  void TearDown() override {
    CloseLog();
    // env_ dies with the fixture, so the platform must not be left pointing at it.
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
    NewRun();
  }
  // The message serial outlives a report object. Without this reset the first message of a second
  // run at the same clock time would not get the first serial again.
  void NewRun() {
    ResetMsgIdSerial();
  }
  // A fresh report directory under the test's own.
  std::string ReportDir(const std::string& name) {
    std::filesystem::create_directories(dir_ / name);
    return dir_ / (name + "/");
  }
  static TSettings PostStat(uint8_t kind, const std::string& dir,
                            const std::string& address = "2:5020/1") {
    TSettings s;
    s.PostStat = kind;
    s.PostStatPath = dir;
    s.PostStatAddress = address;
    return s;
  }
  // The file need not exist, as its size is handed in. The path has a directory in front, while
  // the expected reports show the bare name.
  static void Add(TReport& report, const std::string& name, const std::string& area, int32_t size,
                  const std::vector<std::string>& lines) {
    TIndexRecord index(name, "X.j00", 1);
    index.Area = area;
    report.AddFile("/srv/files/" + name, lines, size, index);
  }

  testkit::TempDir dir_;
  RaceEnv env_;
  platform::Env* previous_ = nullptr;
};

struct Entry {
  std::string name, area;
  int32_t size;
  std::vector<std::string> lines;
};

struct Case {
  const char* title;
  std::vector<Entry> files;
  // Message reports carry the same text after their header and kludges. An empty list means that
  // no file may be left at all.
  std::vector<std::string> reports;  // the text of each report left behind
};

// A report is cut between entries, never inside one, once it holds more than 45 description lines.
// The 60 lines of BIG.ZIP therefore stay together, and NEXT.ZIP opens a second report with the
// head and the area heading repeated. With 45 lines the report stays open, B.ZIP brings the 46th
// and is the last entry in it. That file ends with the continuation text even though nothing
// follows.
std::vector<Case> Cases() {
  std::string big60 = "BIG.ZIP           5000 line 1\r\n" + Further(Numbered(2, 60));
  std::string full45 = "A45.ZIP             45 line 1\r\n" + Further(Numbered(2, 45));
  // In the first case the line of 60 characters is cut to 50, and the name of 19 characters is
  // printed whole, which pushes its size to the right. An entry without a description still gets
  // the blank after its size.
  return {
      {"two areas, padded long name, trimmed and cut lines, Area: left out",
       {{"FOO.ZIP", "FIDO.UUE", 1234, {"First line", "second line  \t", std::string(60, 'w')}},
        {"verylongname.tar.gz", "FIDO.UUE", 99, {}},
        {"BAZ.RAR", "R50.FILES", 120000, {"x", "Area: FIDO.UUE", "y"}}},
       {kHead + Heading("FIDO.UUE", 62) + "FOO.ZIP           1234 First line\r\n" + kIndent +
        "second line\r\n" + kIndent + std::string(50, 'w') + "\r\n" +
        "verylongname.tar.gz        99 \r\n" + Heading("R50.FILES", 61) +
        "BAZ.RAR         120000 x\r\n" + kIndent + "y\r\n" + kEnd}},
      {"area of 20 characters, area of 72 without fill",
       {{"A.ZIP", "ABCDEFGHIJ.KLMNOPQRS", 1, {"one"}}, {"B.ZIP", std::string(72, 'L'), 2, {"two"}}},
       {kHead + Heading("ABCDEFGHIJ.KLMNOPQRS", 50) + "A.ZIP                1 one\r\n" +
        Heading(std::string(72, 'L'), 0) + "B.ZIP                2 two\r\n" + kEnd}},
      {"60-line description continues right after its entry",
       {{"BIG.ZIP", "FIDO.UUE", 5000, Numbered(1, 60)}, {"NEXT.ZIP", "FIDO.UUE", 7, {"after"}}},
       {kHead + Heading("FIDO.UUE", 62) + big60 + kContinued,
        kHead + Heading("FIDO.UUE", 62) + "NEXT.ZIP             7 after\r\n" + kEnd}},
      {"45 lines stay, the 46th continues, the empty continuation is erased",
       {{"A45.ZIP", "FIDO.UUE", 45, Numbered(1, 45)}, {"B.ZIP", "FIDO.UUE", 1, {"b"}}},
       {kHead + Heading("FIDO.UUE", 62) + full45 + "B.ZIP                1 b\r\n" + kContinued}},
      {"8Dh and 93h become H and Y",
       {{"RUS.ZIP", "\x8D\x93.AREA", 3, {"\x8D\x93 first", "x\x8D\x93y"}}},
       {kHead + Heading("HY.AREA", 63) + "RUS.ZIP              3 HY first\r\n" + kIndent +
        "xHYy\r\n" + kEnd}},
      {"nothing added", {}, {}},
  };
}

TEST_F(ReportTest, ReportTextOfBothKinds) {
  int run = 0;
  for (const Case& c : Cases()) {
    for (uint8_t kind : {kFile, kMsg}) {
      SCOPED_TRACE(std::string(c.title) + (kind == kFile ? " (FILE)" : " (MSG)"));
      NewRun();
      // A directory for each run lets the numbering start afresh, at STAT0000.ST or 2.msg.
      std::string dir = ReportDir("run" + std::to_string(++run));
      std::unique_ptr<TReport> report = MakeReport(PostStat(kind, dir));
      ASSERT_NE(report, nullptr);
      for (const Entry& e : c.files) Add(*report, e.name, e.area, e.size, e.lines);
      report->Finish();
      report->Finish();  // the unwinding's second call changes nothing
      // The destructor finishes a report too, so this is a third finish that must add nothing.
      report.reset();

      std::vector<std::string> want;
      for (size_t i = 0; i < c.reports.size(); ++i)
        want.push_back(kind == kFile ? "STAT000" + std::to_string(i) + ".ST"
                                     : std::to_string(i + 2) + ".msg");
      // The whole listing is compared, so a leftover temporary or an empty continuation fails the
      // test as well.
      ASSERT_EQ(testkit::ListDir(dir), want);
      for (size_t i = 0; i < want.size(); ++i) {
        std::string bytes = testkit::ReadFile(dir + want[i]);
        if (kind == kFile) {
          EXPECT_EQ(bytes, c.reports[i]);
        } else {
          ASSERT_GT(bytes.size(), kMsgHeaderSize);
          // The length is given because the literal holds a zero byte: 19 characters of date and
          // the zero that ends it fill the 20 bytes of the field.
          EXPECT_EQ(bytes.substr(144, 20), std::string("31 Dec 26  10:00:00\0", 20));
          // Every message of the run has its own serial.
          std::string serial = i == 0 ? "6B3627A0" : "6B3627A1";
          EXPECT_EQ(bytes.substr(kMsgHeaderSize), Kludges(serial) + c.reports[i]);
        }
      }
    }
  }
}

// Low byte first: 9C 13 gives 139Ch, which is 5020. The casts keep a char above 7Fh from being
// sign-extended into the high byte. The caller makes sure that offset + 1 lies within bytes.
uint16_t WordAt(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

TEST_F(ReportTest, MessageHeaderFieldByField) {
  // Day, hour, minute and second have one digit each here, so the date shows whether they are
  // padded with zeros.
  env_.SetClock({1998, 12, 3, 7, 5, 9});
  std::string dir = ReportDir("net");
  {
    TMsgReport report(dir, "2:5020/1.7");
    Add(report, "FOO.ZIP", "FIDO.UUE", 10, {"desc"});
  }  // finished when it goes
  std::string bytes = testkit::ReadFile(dir + "2.msg");
  ASSERT_GT(bytes.size(), kMsgHeaderSize);
  // The names and the subject are compared with their zero padding: 14 + 22 and 5 + 31 make 36
  // bytes, 16 + 56 make 72.
  EXPECT_EQ(bytes.substr(0, 36), "veldrim poster" + std::string(22, '\0'));
  EXPECT_EQ(bytes.substr(36, 36), "SysOp" + std::string(31, '\0'));
  EXPECT_EQ(bytes.substr(72, 72), "New files report" + std::string(56, '\0'));
  EXPECT_EQ(bytes.substr(144, 20), std::string("03 Dec 98  07:05:09\0", 20));
  // The words lie end to end from byte 164 to 190. The report goes from the POSTSTAT address to
  // itself, so both ends have the same zone, net, node and point.
  struct Word {
    size_t offset;
    uint16_t value;
    const char* field;
  } words[] = {{164, 0, "timesRead"}, {166, 1, "destNode"},    {168, 1, "origNode"},
               {170, 0, "cost"},      {172, 5020, "origNet"},  {174, 5020, "destNet"},
               {176, 2, "destZone"},  {178, 2, "origZone"},    {180, 7, "destPoint"},
               {182, 7, "origPoint"}, {184, 0, "replyTo"},     {186, 0x0100, "Attribute"},
               {188, 0, "nextReply"}};
  for (const Word& w : words) EXPECT_EQ(WordAt(bytes, w.offset), w.value) << w.field;
  // The point is left out of INTL and goes into FMPT and TOPT, while MSGID keeps the full address.
  // The literal is split before FMPT because F is a hex digit and would be read as part of the
  // \x01 escape.
  EXPECT_EQ(bytes.substr(kMsgHeaderSize),
            "\x01INTL 2:5020/1 2:5020/1\r\n\x01" "FMPT 7\r\n\x01TOPT 7\r\n"
            "\x01MSGID 2:5020/1.7 36663825\r\n\x01PID veldrim/DPMI v1.5 internal poster\r\n" +
                kHead + Heading("FIDO.UUE", 62) + "FOO.ZIP             10 desc\r\n" + kEnd);
}

TEST_F(ReportTest, ANameTakenBeforeTheRenameStaysIntact) {
  for (uint8_t kind : {kFile, kMsg}) {
    NewRun();
    std::string dir = ReportDir(kind == kFile ? "file" : "msg");
    env_.takeNextRename = true;
    std::unique_ptr<TReport> report = MakeReport(PostStat(kind, dir));
    Add(*report, "FOO.ZIP", "FIDO.UUE", 10, {"desc"});
    // Destroying the report finishes it, and the rename that loses the race happens in here.
    report.reset();
    std::string taken = kind == kFile ? "STAT0000.ST" : "2.msg";
    std::string ours = kind == kFile ? "STAT0001.ST" : "3.msg";
    // Shows that the report did try the first free name, so the file found under the next one
    // comes from a retry.
    EXPECT_EQ(env_.takenPath, dir + taken);
    EXPECT_EQ(testkit::ReadFile(dir + taken), "tosser's netmail");
    ASSERT_TRUE(testkit::Exists(dir + ours)) << ours;
    EXPECT_NE(testkit::ReadFile(dir + ours).find("FOO.ZIP"), std::string::npos);
    EXPECT_EQ(testkit::ListDir(dir).size(), 2u);  // and no temporary
  }
}

// Traced through the Env while a report continues into a second file: the
// first is written and put on disk under a temporary name, then renamed to
// its STAT or message name and never written after; the second, still
// empty when the run ends, never gets a name.
TEST_F(ReportTest, EachReportFileGetsItsNameOnlyWhenWhole) {
  for (uint8_t kind : {kFile, kMsg}) {
    SCOPED_TRACE(kind == kFile ? "FILE" : "MSG");
    NewRun();
    std::string dir = ReportDir(kind == kFile ? "traced-file" : "traced-msg");
    testkit::RecordingEnv rec(&env_, dir);
    // rec lives only for this turn of the loop. The report has to be gone and env_ back in place
    // before rec is destroyed.
    platform::SetEnv(&rec);
    {
      std::unique_ptr<TReport> report = MakeReport(PostStat(kind, dir));
      Add(*report, "A45.ZIP", "FIDO.UUE", 45, Numbered(1, 45));
      Add(*report, "B.ZIP", "FIDO.UUE", 1, {"b"});  // the 46th line: continued
      report->Finish();
    }
    platform::SetEnv(&env_);

    const std::vector<std::string> names =
        kind == kFile ? std::vector<std::string>{"STAT0000.ST"} : std::vector<std::string>{"2.msg"};
    ASSERT_EQ(testkit::ListDir(dir), names);
    // The temporary names aren't known beforehand, so they are taken from the trace: what follows
    // the 7 characters of "create ".
    std::vector<std::string> temps;
    for (const std::string& entry : rec.trace)
      if (entry.rfind("create ", 0) == 0) temps.push_back(entry.substr(7));
    ASSERT_EQ(temps.size(), 2u);
    for (const std::string& t : temps) EXPECT_TRUE(platform::WildcardMatch("VLDR???.$$$", t)) << t;
    // The first file is synced before it is renamed, and renamed while still open. The second is
    // created and written, but it is closed without a sync or a rename.
    const std::vector<std::string> want = {"create " + temps[0], "write " + temps[0], "sync " + temps[0],
            "rename " + temps[0] + " " + names[0], "close " + temps[0],
            "create " + temps[1], "write " + temps[1], "close " + temps[1]};
    EXPECT_EQ(rec.trace, want);
    ASSERT_EQ(rec.bytesMoved.size(), 1u);
    // The bytes at the time of the rename equal the final file, so nothing was added under the
    // final name.
    EXPECT_EQ(rec.bytesMoved[0], testkit::ReadFile(dir + names[0]));
  }
}

// Overlapping matches count too, since the search goes on one character after each hit: "aa" is
// found twice in "aaa".
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ReportTest, AReportThatCannotBeWrittenSaysSoOncePerFile) {
  Log = new TLogFile(dir_ / "decode.log", "test");
  std::string missing = dir_ / "no/such/dir/";
  for (uint8_t kind : {kFile, kMsg}) {
    std::unique_ptr<TReport> report = MakeReport(PostStat(kind, missing));
    Add(*report, "FOO.ZIP", "FIDO.UUE", 10, {"desc"});
    // The destructor finishes the report again after this, and the error must still be printed
    // only once.
    report->Finish();
  }
  // The error names the final file the report was meant to become, not its temporary.
  EXPECT_EQ(Occurrences(env_.out, "Report error: " + missing + "STAT0000.ST\r\n"), 1) << env_.out;
  EXPECT_EQ(Occurrences(env_.out, "Report error: " + missing + "2.msg\r\n"), 1) << env_.out;

  // A write that fails: one line for the file, however many writes follow.
  // A report of the same run goes on from the STAT number tried above.
  std::string dir = ReportDir("full");
  env_.out.clear();
  env_.FailNth(platform::FaultOp::kWrite, 1);
  {
    // The number 0 was spent on the missing directory, so this report starts at 1. Its 40 lines
    // stay under the limit of 45, so only one file is involved.
    TFileReport report(dir, "", 1);
    Add(report, "BIG.ZIP", "FIDO.UUE", 1, Numbered(1, 40));
  }
  env_.FailNth(platform::FaultOp::kWrite, 0);
  EXPECT_EQ(env_.out, "Report error: " + dir + "STAT0001.ST\r\n");
  // Closed before the file is read back. TearDown calls CloseLog again, so a second call has to be
  // harmless.
  CloseLog();
  std::string log = testkit::ReadFile(dir_ / "decode.log");
  // One line each for the STAT file and the message in the missing directory, and one for the
  // failed write.
  EXPECT_EQ(Occurrences(log, "! 10:00:00  Report error: "), 3) << log;
}

// A report file whose write, sync or rename fails leaves neither its final
// name nor its temporary, and says so once.
TEST_F(ReportTest, AFailedWriteSyncOrRenameLeavesNothing) {
  int run = 0;
  for (platform::FaultOp op :
       {platform::FaultOp::kWrite, platform::FaultOp::kSync, platform::FaultOp::kRename}) {
    for (uint8_t kind : {kFile, kMsg}) {
      SCOPED_TRACE(static_cast<int>(op) * 10 + kind);
      NewRun();
      std::string dir = ReportDir("failed" + std::to_string(++run));
      env_.out.clear();
      env_.FailNth(op, 1);
      {
        std::unique_ptr<TReport> report = MakeReport(PostStat(kind, dir));
        Add(*report, "FOO.ZIP", "FIDO.UUE", 10, {"desc"});
      }
      // Without this check an operation that is never reached would let the test pass without
      // trying any failure.
      EXPECT_TRUE(env_.Fired());
      env_.FailNth(op, 0);
      EXPECT_EQ(testkit::ListDir(dir), std::vector<std::string>{});
      EXPECT_EQ(Occurrences(env_.out, "Report error: " + dir), 1) << env_.out;
    }
  }
}

// STAT names have four hex digits, so FFFF is the last. Starting from FFFE both names left are
// taken, and the report has to give up with an error instead of overwriting one or starting over
// at 0000.
TEST_F(ReportTest, StatNamesStopAfterTheLast) {
  std::string dir = ReportDir("stat");
  testkit::WriteFile(dir + "STATFFFE.ST", "old");
  testkit::WriteFile(dir + "STATFFFF.ST", "older");
  {
    TFileReport report(dir, "", 0xFFFE);
    Add(report, "FOO.ZIP", "FIDO.UUE", 10, {"desc"});
    report.Finish();
    // One past the last name. The counter must be wider than 16 bits, or it would wrap to 0 here.
    EXPECT_EQ(report.StatCounter, 0x10000);
  }
  EXPECT_EQ(testkit::ListDir(dir), (std::vector<std::string>{"STATFFFE.ST", "STATFFFF.ST"}));
  EXPECT_EQ(testkit::ReadFile(dir + "STATFFFF.ST"), "older");
  EXPECT_NE(env_.out.find("Report error: "), std::string::npos);
}

// The first message of a type 2+ packet image: after the 58-byte packet
// header and the 14-byte message header, the date, the two names, the
// subject and the text, each ended by a zero byte.
struct PackedMessage {
  uint16_t type = 0;
  std::string date, to, from, subject, text;
};
// Needs at least 72 bytes: the type is read at 58 and the strings start at 72. False also when a
// string has no closing zero; the fields before it are then already filled.
bool ReadFirstMessage(const std::string& pkt, PackedMessage* m) {
  size_t at = 58;
  if (pkt.size() < at + 14) return false;
  m->type = WordAt(pkt, at);
  at += 14;
  for (std::string* field : {&m->date, &m->to, &m->from, &m->subject, &m->text}) {
    size_t end = pkt.find('\0', at);
    if (end == std::string::npos) return false;
    *field = pkt.substr(at, end - at);
    at = end + 1;
  }
  return true;
}

// A real tosser sends our report on: crashmail scans its netmail area (the
// report's directory), routes the message to the POSTSTAT node and packs it.
TEST_F(ReportTest, CrashmailExportsTheReportMessage) {
  REQUIRE_PEERS("crashmail");
  std::string cm = ReportDir("cm");
  for (const char* sub : {"in", "out", "tmp", "cpkt", "pkt", "net", "bad"})
    std::filesystem::create_directories(cm + sub);
  // The tosser is 2:5020/100, and its netmail area is the directory the report is written to. The
  // report is addressed to 2:5020/1, the one node it knows, and is routed there.
  testkit::WriteFile(cm + "cm.prefs",
                     "SYSOP \"Sysop\"\n"
                     "LOGFILE \"" + cm + "cm.log\"\n"
                     "LOGLEVEL 5\n"
                     "DUPEFILE \"" + cm + "dupes\" 200\n"
                     "DUPEMODE IGNORE\n"
                     "DEFAULTZONE 2\n"
                     "INBOUND \"" + cm + "in\"\n"
                     "OUTBOUND \"" + cm + "out\"\n"
                     "TEMPDIR \"" + cm + "tmp\"\n"
                     "CREATEPKTDIR \"" + cm + "cpkt\"\n"
                     "PACKETDIR \"" + cm + "pkt\"\n"
                     "STATSFILE \"" + cm + "stats\"\n"
                     "AKA 2:5020/100\n"
                     "DOMAIN \"FidoNet\"\n"
                     "NODE 2:5020/1 \"\" \"\"\n"
                     "ROUTE \"2:5020/1\" \"2:5020/1\" 2:5020/100\n"
                     "MSG_HIGHWATER\n"
                     "NETMAIL \"NETMAIL\" 2:5020/100 MSG \"" + cm + "net\"\n"
                     "AREA \"BAD\" 2:5020/100 MSG \"" + cm + "bad\"\n");
  {
    // The directory is given without its closing slash, and the message must still land inside it.
    std::unique_ptr<TReport> report = MakeReport(PostStat(kMsg, cm + "net"));
    Add(*report, "FOO.ZIP", "FIDO.UUE", 1234, {"First line", "second line"});
    Add(*report, "BAR.RAR", "R50.FILES", 99, {"bar"});
    report->Finish();
  }
  // Read before the tosser runs, so that this is the message as the report left it.
  std::string ours = testkit::ReadFile(cm + "net/2.msg");
  auto r = testkit::RunProcess("crashmail", {"SETTINGS", cm + "cm.prefs", "SCAN"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto out = testkit::ListDir(cm + "out");
  ASSERT_EQ(out.size(), 1u) << r.out;
  PackedMessage m;
  ASSERT_TRUE(ReadFirstMessage(testkit::ReadFile(cm + "out/" + out[0]), &m)) << out[0];
  EXPECT_EQ(m.type, 2);
  EXPECT_EQ(m.from, "veldrim poster");
  EXPECT_EQ(m.to, "SysOp");
  EXPECT_EQ(m.subject, "New files report");
  EXPECT_EQ(m.date, "31 Dec 26  10:00:00");
  // The text arrives as we wrote it (the tosser adds its Via line after it).
  std::string text = Kludges("6B3627A0") + kHead + Heading("FIDO.UUE", 62) +
                     "FOO.ZIP           1234 First line\r\n" + kIndent + "second line\r\n" +
                     Heading("R50.FILES", 61) + "BAR.RAR             99 bar\r\n" + kEnd;
  EXPECT_EQ(ours.substr(kMsgHeaderSize), text);
  // Only the start is compared, since the tosser's own line follows the text.
  EXPECT_EQ(m.text.substr(0, text.size()), text);
  EXPECT_NE(m.text.find("\x01Via 2:5020/100 "), std::string::npos) << m.text;
}

}  // namespace
