/*
 * Runs the queue file code against a real temporary directory and compares the files it leaves
 * byte for byte with records spelled out by hand. PostedIndex makes the input record and
 * ExpectedRecord the bytes it must become, so the two have to change together with the stored
 * form. The clock, the screen output and injected faults come from a capturing environment, while
 * files land on disk, where the tests list and read them. The cases cover the stored layout,
 * reading it back, the choice of names, and what remains when a write fails.
 */
#include "base/queue_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/index_golden.h"
#include "common/log.h"
#include "common/settings.h"
#include "platform/format.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"

namespace {

// Gives each test its own directory, with "queue" for queue files and "Dest" for decoded files.
// The log lies outside "queue", so a listing of that directory shows only what the queue code or
// the test put there.
class QueueFileTest : public ::testing::Test {
 protected:
  // Settings, environment, queue directory and log are all global, so each is set here. The clock
  // stands at 13:00, which is where the "13:00:00" in the expected log line comes from.
  void SetUp() override {
    Settings = TSettings{};
    Settings.NoColor = 1;
    platform::DateTime now;
    now.year = 1998, now.month = 3, now.day = 5, now.hour = 13;
    env_.SetClock(now);
    previous_ = platform::SetEnv(&env_);
    std::filesystem::create_directories(dir_ / "queue");
    std::filesystem::create_directories(dir_ / "Dest");
    SetQueueDir(dir_ / "queue/");
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
  }
  // The log is closed while env_ is still installed, and the previous environment goes back before
  // env_ is destroyed, so no global pointer is left to a dead fixture.
  void TearDown() override {
    CloseLog();
    platform::SetEnv(previous_);
    Settings = TSettings{};
    SetQueueDir("");
  }

  // The index record of a 1000-byte file posted in two sections of 1400
  // bytes of text in all, with every byte of its status block set.
  static TIndexRecord PostedIndex(const std::string& indexName) {
    TIndexRecord r("FOO.ZIP", indexName, 0x0a1b);
    r.Area = "R50.FILES";
    r.MsgFrom = "Ann Smith";
    r.MsgTo = "All";
    r.Comment = "foo files";
    r.MsgDate = "01 Jan 97  12:34:56";
    // The section sizes add up to 1000 + 400 = 1400, the size a decoded record has until a caller
    // fills in its own.
    r.AddSection("0A1B_1.UUE", 1, false, 0x22223333, 0xF00D, 1000);
    r.AddSection("0A1B_2.UUE", 2, true, 0x22223334, 0xF00D, 400);
    r.ErrorNo = 9, r.FileDate = 0x2221AB12, r.ErrorLevel = 0;
    r.Frozen = 0, r.Reserved1 = 0x11, r.CommentFlag = 1, r.Complete = 1, r.Reserved2 = 0x22;
    // The point of -1 must come out as FFFFFFFF in the stored block.
    r.FromZone = 2, r.FromNet = 5020, r.FromNode = 1042, r.FromPoint = -1;
    r.Dupe = 0, r.DupeMoved = 0;
    // Runs from A0 to AD, so a block shifted by even one byte no longer matches.
    for (int i = 0; i < 14; ++i) r.Reserved3[i] = static_cast<uint8_t>(0xA0 + i);
    // The expected record has zeros for the date, so a queue file that took over this year would
    // fail the comparison.
    r.CacheTime[0] = 1997;  // not the decoder's to store
    return r;
  }

  // That record's stored form with the given name, path and size: the
  // block, nine texts, twelve zero bytes for the date.
  static GoldenBytes ExpectedRecord(const std::string& queueName, const std::string& path,
                                    uint32_t size) {
    GoldenBytes g;
    g.L(9).L(2).L(0x2221AB12).L(0).L(0x0a1b).L(size);
    g.B(0).B(0x11).B(1).B(1).B(0x22);
    g.L(2).L(5020).L(1042).L(0xFFFFFFFF).B(0).B(0);
    for (int i = 0; i < 14; ++i) g.B(static_cast<uint8_t>(0xA0 + i));
    g.S("R50.FILES").S("Ann Smith").S("All").S("foo files").S("01 Jan 97  12:34:56");
    g.S("FOO.ZIP").S(queueName).S(path).S("ZIP").Zeros(12);
    return g;
  }

  std::string Queue(const std::string& name) { return dir_ / ("queue/" + name); }
  std::vector<std::string> QueueFiles() { return testkit::ListDir(dir_ / "queue"); }
  std::string LogText() { return testkit::ReadFile(dir_ / "VELDRIM.LOG"); }

  testkit::TempDir dir_;
  testkit::CaptureEnv env_;
  platform::Env* previous_ = nullptr;
};

TEST_F(QueueFileTest, GoldenBytesOfADecodedFile) {
  // Takes Q00 beforehand, so the new file must become Q01 and this one must stay.
  testkit::WriteFile(Queue("0a1b2c3d.Q00"), "older");
  testkit::WriteFile(dir_ / "Dest/Foo.Zip", std::string(1000, 'x'));
  // The descriptor: a kludge-like line, an empty line, a line past 255
  // bytes, a last line without its line end.
  const std::string longLine(300, 'L');
  testkit::WriteFile(dir_ / "FOO.DSC", "@PID: x\r\n\r\n" + longLine + "\r\nlast");

  // The path is given in another case; the record names the real file.
  ASSERT_TRUE(WriteQueueFile(PostedIndex("0a1b2c3d.j01"), dir_ / "DEST/FOO.ZIP",
                             dir_ / "FOO.DSC", "ZIP", 1000));

  GoldenBytes g = ExpectedRecord("0a1b2c3d.Q01", dir_ / "Dest/Foo.Zip", 1000);
  // The 300-byte line is cut to 255, the most a one-byte length can hold, and the empty line is
  // still stored, as a lone zero length.
  g.S("\x01PID: x").S("").S(longLine.substr(0, 255)).S("last");
  EXPECT_EQ(testkit::ReadFile(Queue("0a1b2c3d.Q01")), g.str());
  EXPECT_EQ(QueueFiles(), (std::vector<std::string>{"0a1b2c3d.Q00", "0a1b2c3d.Q01"}));
  EXPECT_FALSE(testkit::Exists(dir_ / "FOO.DSC"));
}

// The missing descriptor is no failure: the queue file is made and ends right after the record.
TEST_F(QueueFileTest, UnreadableDescriptorLeavesTheRecordAlone) {
  ASSERT_TRUE(WriteQueueFile(PostedIndex("0a1b2c3d.j01"), dir_ / "Dest/FOO.ZIP",
                             dir_ / "NONE.DSC", "ZIP", 1000));
  EXPECT_EQ(testkit::ReadFile(Queue("0a1b2c3d.Q00")),
            ExpectedRecord("0a1b2c3d.Q00", dir_ / "Dest/FOO.ZIP", 1000).str());
}

TEST_F(QueueFileTest, CacheFormEndsWithTheTextPosition) {
  TDecodedRecord r(PostedIndex("x.j00"), "/d/FOO.ZIP");
  r.IndexName = "x.Q00";
  r.Extension = "ZIP";
  r.TextPos = 0x01020304;
  // Cleared by hand to match the twelve zero date bytes of the expected record, which are six
  // 16-bit values.
  for (int i = 0; i < 6; ++i) r.CacheTime[i] = 0;
  EXPECT_TRUE(r.IsComplete());
  EXPECT_TRUE(r.Sections.empty());
  {
    platform::BufStream s(dir_ / "cache", platform::OpenMode::kCreate);
    r.Store(s, true);
    // Closing writes out what is still buffered, so the file can be compared below.
    ASSERT_TRUE(s.Close());
  }
  // No caller has set the size here, so it is still the index's 1400 and not a decoded file's
  // 1000.
  GoldenBytes g = ExpectedRecord("x.Q00", "/d/FOO.ZIP", 1400);
  g.L(0x01020304);
  EXPECT_EQ(testkit::ReadFile(dir_ / "cache"), g.str());
}

TEST_F(QueueFileTest, LoadReadsBothFormsBackAndRefusesEveryCutRecord) {
  ASSERT_TRUE(WriteQueueFile(PostedIndex("x.j00"), dir_ / "Dest/FOO.ZIP", dir_ / "NONE.DSC",
                             "ZIP", 1000));
  // One description line is added by hand: a length byte of 4 and four characters, the 5 bytes
  // taken off again to get the record's size.
  const std::string queue = testkit::ReadFile(Queue("x.Q00")) + std::string("\x04line");
  testkit::WriteFile(Queue("x.Q00"), queue);
  const size_t recordSize = queue.size() - 5;
  for (bool cacheTail : {false, true}) {
    SCOPED_TRACE(cacheTail ? "cache" : "queue file");
    std::string bytes = queue;
    if (cacheTail) bytes = queue.substr(0, recordSize) + "\x07\x00\x00\x00";
    for (size_t len = 0; len <= bytes.size(); ++len) {
      testkit::WriteFile(dir_ / "cut", bytes.substr(0, len));
      platform::BufStream s(dir_ / "cut", platform::OpenMode::kRead);
      auto r = TDecodedRecord::Load(s, cacheTail);
      const bool whole = len >= recordSize + (cacheTail ? 4 : 0);
      ASSERT_EQ(r != nullptr, whole) << "cut at " << len;
      if (!r) {
        // A record cut short must look like the end of the file, since callers tell a failing read
        // by this error.
        EXPECT_EQ(s.ErrorInfo(), platform::kDosOk);  // the end, not a failing read
        continue;
      }
      EXPECT_EQ(r->IndexName, "x.Q00");
      EXPECT_EQ(r->DecodedPath, dir_ / "Dest/FOO.ZIP");
      EXPECT_EQ(r->Extension, "ZIP");
      EXPECT_EQ(r->MsgDate, "01 Jan 97  12:34:56");
      EXPECT_EQ(r->TotalBytes, 1000);
      EXPECT_EQ(r->FromNet, 5020);
      EXPECT_TRUE(r->Sections.empty());
      EXPECT_EQ(r->TextPos, cacheTail ? 7 : static_cast<int32_t>(recordSize));
    }
  }
}

// The extension counts in upper-case hex, so Q09 is followed by Q0A, and a name differing only in
// case counts as taken. A path in the index name is dropped: "../up.j00" gives "up.Q00", inside
// the queue directory.
TEST_F(QueueFileTest, NamesRunFromQ00InAnyCaseAndSkipTakenEntries) {
  struct Case {
    std::vector<std::string> present;
    std::string index, expected;
  } cases[] = {
      {{}, "0a1b2c3d.j01", "0a1b2c3d.Q00"},
      {{"0a1b2c3d.Q00"}, "0a1b2c3d.j01", "0a1b2c3d.Q01"},
      {{"0A1B2C3D.q00"}, "0a1b2c3d.j01", "0a1b2c3d.Q01"},
      {{"A.Q00", "A.Q01", "A.Q02", "A.Q03", "A.Q04", "A.Q05", "A.Q06", "A.Q07", "A.Q08", "A.Q09"},
       "A.J00",
       "A.Q0A"},
      {{"B.Q00/"}, "B.J00", "B.Q01"},  // a directory takes the name too
      {{"longfilename_one.Q00"}, "longfilename_two.j00", "longfilename_two.Q00"},
      {{}, "verylongposted.file.name.j3F", "verylongposted.file.name.Q00"},
      {{}, "../up.j00", "up.Q00"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_ / "queue");
    std::filesystem::create_directories(dir_ / "queue");
    for (const auto& p : c.present) {
      // A trailing slash in the table asks for a directory instead of a file.
      if (p.back() == '/')
        std::filesystem::create_directories(Queue(p));
      else
        testkit::WriteFile(Queue(p), "");
    }
    EXPECT_EQ(NextQueueFileName(c.index), c.expected) << c.index;
  }
  EXPECT_EQ(env_.out, "");
}

TEST_F(QueueFileTest, SecondFileOfAnIndexTakesQ01) {
  for (const char* expected : {"0a1b2c3d.Q00", "0a1b2c3d.Q01"}) {
    // Written anew on each pass, because a successful write erases the descriptor.
    testkit::WriteFile(dir_ / "FOO.DSC", "one\r\n");
    ASSERT_TRUE(WriteQueueFile(PostedIndex("0a1b2c3d.j01"), dir_ / "Dest/FOO.ZIP",
                               dir_ / "FOO.DSC", "ZIP", 1000));
    GoldenBytes g = ExpectedRecord(expected, dir_ / "Dest/FOO.ZIP", 1000);
    EXPECT_EQ(testkit::ReadFile(Queue(expected)), g.S("one").str());
  }
  EXPECT_EQ(QueueFiles().size(), 2u);
}

TEST_F(QueueFileTest, LongIndexNamesKeepTheirOwnQueueNames) {
  // Names alike in their first twelve characters must not share queue files.
  const std::string names[] = {"averylongname_one.j00", "averylongname_two.j00"};
  for (const auto& n : names)
    ASSERT_TRUE(WriteQueueFile(PostedIndex(n), "/d/F.ZIP", dir_ / "NONE", "ZIP", 1));
  EXPECT_EQ(QueueFiles(),
            (std::vector<std::string>{"averylongname_one.Q00", "averylongname_two.Q00"}));
  EXPECT_EQ(testkit::ReadFile(Queue("averylongname_two.Q00")),
            ExpectedRecord("averylongname_two.Q00", "/d/F.ZIP", 1).str());
}

TEST_F(QueueFileTest, StopsAfterQFF) {
  // The names are made in lower-case hex, such as FOO.Q0a, so running out also depends on the
  // search ignoring case.
  for (int n = 0; n < 256; ++n)
    testkit::WriteFile(Queue(platform::Format("FOO.Q%02x", {n})), "");
  testkit::WriteFile(dir_ / "FOO.DSC", "one\r\n");
  EXPECT_EQ(NextQueueFileName("FOO.j00"), "");
  EXPECT_FALSE(WriteQueueFile(PostedIndex("FOO.j00"), "/d/FOO.ZIP", dir_ / "FOO.DSC", "ZIP", 1));
  EXPECT_EQ(QueueFiles().size(), 256u);
  // The message appears twice: once for the direct call and once for the search inside
  // WriteQueueFile.
  EXPECT_EQ(env_.out, "No free queue file name: FOO.j00\r\nNo free queue file name: FOO.j00\r\n");
  // The log is closed first so that its lines are in the file when it is read.
  CloseLog();
  EXPECT_NE(LogText().find("! 13:00:00  No free queue file name: FOO.j00\r\n"), std::string::npos)
      << LogText();
}

TEST_F(QueueFileTest, FailedWriteLeavesNoQueueOrTemporaryFile) {
  struct Case {
    platform::FaultOp op;
    int nth;
  } cases[] = {
      {platform::FaultOp::kCreate, 1},  // the temporary can't be made
      {platform::FaultOp::kWrite, 1},   // its bytes can't be written
      {platform::FaultOp::kRename, 1},  // it can't take its queue name
  };
  for (const auto& c : cases) {
    testkit::WriteFile(dir_ / "FOO.DSC", std::string(5000, 'd') + "\r\n");
    env_.FailNth(c.op, c.nth);
    EXPECT_FALSE(WriteQueueFile(PostedIndex("FOO.j00"), "/d/FOO.ZIP", dir_ / "FOO.DSC", "ZIP",
                                1))
        << static_cast<int>(c.op);
    // Proves that the fault was really hit; otherwise the failure could have had another cause.
    EXPECT_TRUE(env_.Fired());
    // Disarms the fault before the next case sets up its files.
    env_.FailNth(c.op, 0);
    // Lists the whole directory, so a leftover temporary file would show here as well.
    EXPECT_EQ(QueueFiles(), std::vector<std::string>{});
  }
}

TEST_F(QueueFileTest, TakenNameIsNeverReplaced) {
  // A file that takes the name while the queue file is written stays.
  testkit::WriteFile(dir_ / "FOO.DSC", "one\r\n");
  // Creates the target just before the real rename, after the name was found free and the
  // temporary file written. Only a rename that refuses an existing target keeps "theirs".
  class Racer : public testkit::CaptureEnv {
   public:
    explicit Racer(std::string target) : target_(std::move(target)) {}
    int Rename(const std::string& from, const std::string& to) override {
      testkit::WriteFile(target_, "theirs");
      return CaptureEnv::Rename(from, to);
    }
    std::string target_;
  } racer(Queue("FOO.Q00"));
  platform::SetEnv(&racer);
  EXPECT_FALSE(WriteQueueFile(PostedIndex("FOO.j00"), "/d/FOO.ZIP", dir_ / "FOO.DSC", "ZIP", 1));
  // Must come before racer goes out of scope, and puts back the environment that TearDown expects.
  platform::SetEnv(&env_);
  EXPECT_EQ(QueueFiles(), std::vector<std::string>{"FOO.Q00"});
  EXPECT_EQ(testkit::ReadFile(Queue("FOO.Q00")), "theirs");
}

}  // namespace
