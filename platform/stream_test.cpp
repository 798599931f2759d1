/*
 * Runs streams, locks, atomic rewrites and the text reader on real files in a temporary directory
 * and compares the bytes left on disk with what was expected. The plain tests use the environment
 * in force, while those on the fixture first put a fault-injecting one in its place, so a chosen
 * write, sync or other step fails. Streams are closed before their file is read back, since until
 * then bytes may still sit in the buffer.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/fault_env.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

// Random reads, writes, seeks and truncations through a small buffer must
// leave the file exactly as the same operations on a plain string would.
TEST(BufStreamTest, MixedReadWriteSeekMatchesAModel) {
  testkit::TempDir dir;
  // The fixed seed makes a failing step come up again on the next run.
  std::mt19937 rng(1);
  for (size_t bufSize : {16, 64, 4096}) {
    std::string model(300, '\0');
    for (auto& c : model) c = static_cast<char>(rng());
    testkit::WriteFile(dir / "f", model);
    BufStream s(dir / "f", OpenMode::kReadWrite, bufSize);
    int64_t pos = 0;
    for (int step = 0; step < 2000; ++step) {
      SCOPED_TRACE(testing::Message() << "buf " << bufSize << " step " << step);
      int op = static_cast<int>(rng() % 10);
      // Ops 0 and 1 move up to 99 bytes, more than the two small buffers hold; the others stay
      // below 20. A length of 0 comes up too.
      size_t n = rng() % (op < 2 ? 100 : 20);
      if (op < 4) {  // read inside the file
        // A read over the end would set the sticky status and spoil the steps after it, so it is
        // skipped.
        if (pos + static_cast<int64_t>(n) > static_cast<int64_t>(model.size())) continue;
        std::string got(n, '\0');
        s.Read(got.data(), n);
        ASSERT_EQ(got, model.substr(static_cast<size_t>(pos), n));
        pos += static_cast<int64_t>(n);
      } else if (op < 7) {
        std::string data(n, '\0');
        for (auto& c : data) c = static_cast<char>(rng());
        s.Write(data.data(), n);
        // pos is at most the model's size, so a write overlaps or extends but leaves no gap: with
        // size 300, pos 295 and n 10 the model grows to 305 first, as replace alone would not
        // match the lengths.
        if (model.size() < pos + n) model.resize(static_cast<size_t>(pos) + n);
        model.replace(static_cast<size_t>(pos), n, data);
        pos += static_cast<int64_t>(n);
      } else if (op < 9) {
        // The + 1 lets a seek land exactly on the end, where the next write appends.
        pos = static_cast<int64_t>(rng() % (model.size() + 1));
        s.Seek(pos);
      } else if (rng() % 8 == 0) {
        // The cut must fall at the stream's logical position, which can differ from the file's own
        // offset while bytes are buffered.
        s.Truncate();
        model.resize(static_cast<size_t>(pos));
      }
      // Checked with bytes still unwritten, so both figures must count what the buffer holds.
      ASSERT_EQ(s.GetPos(), pos);
      ASSERT_EQ(s.GetSize(), static_cast<int64_t>(model.size()));
      ASSERT_TRUE(s.Ok());
    }
    ASSERT_TRUE(s.Close());
    EXPECT_EQ(testkit::ReadFile(dir / "f"), model);
  }
}

TEST(BufStreamTest, ReadPastTheEndGivesZerosAndStatus) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "f", std::string("\x01\x02\x03", 3));
  BufStream s(dir / "f", OpenMode::kRead);
  // Low byte first: 01 02 reads as 0x0201.
  EXPECT_EQ(s.ReadWord(), 0x0201);
  EXPECT_EQ(s.ReadLong(), 0u);  // one byte there, three missing: all zero
  EXPECT_EQ(s.Status(), stReadError);
  EXPECT_EQ(s.ReadByte(), 0);  // ignored once failed
  EXPECT_EQ(s.GetPos(), -1);
  // Reset clears the status but not the lost position; the seek gives the stream a known place
  // again.
  s.Reset();
  s.Seek(2);
  EXPECT_EQ(s.ReadByte(), 3);
  EXPECT_TRUE(s.Close());  // reading too far is no write failure

  BufStream missing(dir / "none", OpenMode::kRead);
  EXPECT_EQ(missing.Status(), stInitError);
  EXPECT_EQ(missing.ErrorInfo(), kDosFileNotFound);
  EXPECT_FALSE(missing.Close());
}

TEST(BufStreamTest, StringsAreLengthPrefixedAndCut) {
  testkit::TempDir dir;
  {
    BufStream s(dir / "f", OpenMode::kCreate);
    s.WriteStr("abc");
    s.WriteStr(std::string(300, 'x'));
    s.WriteWord(0xBEEF);
    ASSERT_TRUE(s.Close());
  }
  std::string raw = testkit::ReadFile(dir / "f");
  ASSERT_EQ(raw.size(), 4u + 256u + 2u);
  // The literal is split because a, b and c are hex digits and would be taken into the \x03
  // escape.
  EXPECT_EQ(raw.substr(0, 4), "\x03" "abc");
  EXPECT_EQ(static_cast<unsigned char>(raw[4]), 255);
  BufStream s(dir / "f", OpenMode::kRead);
  EXPECT_EQ(s.ReadStr(), "abc");
  EXPECT_EQ(s.ReadStr(), std::string(255, 'x'));
  EXPECT_EQ(s.ReadWord(), 0xBEEF);
}

TEST(BufStreamTest, AppendAddsAtTheEnd) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "log", "old\r\n");
  for (const char* line : {"one\r\n", "two\r\n"}) {
    // The other case of the name must find the same file, or the old line would be missing from
    // the result.
    BufStream s(dir / "LOG", OpenMode::kAppend, 16);
    EXPECT_EQ(s.GetPos(), s.GetSize());
    s.WriteText(line);
    ASSERT_TRUE(s.Close());
  }
  EXPECT_EQ(testkit::ReadFile(dir / "log"), "old\r\none\r\ntwo\r\n");
}

TEST(FileTest, LockIsExclusive) {
  testkit::TempDir dir;
  std::unique_ptr<File> a, b;
  ASSERT_EQ(GetEnv()->Open(dir / "flag", OpenMode::kCreate, &a), kDosOk);
  ASSERT_EQ(GetEnv()->Open(dir / "FLAG", OpenMode::kReadWrite, &b), kDosOk);
  EXPECT_EQ(a->Lock(), kDosOk);
  EXPECT_EQ(b->Lock(), kDosAccessDenied);
  // Closing the holder's file gives up its lock, so the second one gets it.
  a->Close();
  EXPECT_EQ(b->Lock(), kDosOk);
}

// Swaps the global environment for the length of one test. TearDown puts the old one back before
// env_ is destroyed, so the global pointer doesn't outlive its object.
class FaultStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetEnv(&env_); }
  void TearDown() override { SetEnv(previous_); }
  FaultEnv env_{HostEnv()};
  Env* previous_ = nullptr;
  testkit::TempDir dir_;
};

TEST_F(FaultStreamTest, AFailedWriteStopsTheStreamAndFailsClose) {
  env_.FailNth(FaultOp::kWrite, 2);
  BufStream s(dir_ / "f", OpenMode::kCreate, 16);
  s.Write("0123456789", 10);
  // Ten more bytes don't fit beside the ten already in the 16-byte buffer, so the first ten go out
  // and the second ten wait for the flush.
  s.Write("0123456789", 10);  // first flush: write 1
  EXPECT_TRUE(s.Ok());
  s.Flush();  // write 2 fails
  EXPECT_EQ(s.Status(), stWriteError);
  EXPECT_EQ(s.ErrorInfo(), kDosWriteFault);
  s.Write("more", 4);  // ignored
  EXPECT_FALSE(s.Close());
  // The failed write counts as the second; a third would mean that Close or the ignored Write had
  // tried again.
  EXPECT_EQ(env_.Count(FaultOp::kWrite), 2);
  EXPECT_EQ(testkit::ReadFile(dir_ / "f"), "0123456789");
}

TEST_F(FaultStreamTest, FullDiskAndFailedSync) {
  env_.SetDiskBudget(5);
  BufStream s(dir_ / "f", OpenMode::kCreate, 16);
  // Ten bytes fit in the buffer, so the full disk shows only when Close flushes.
  s.Write("0123456789", 10);
  EXPECT_FALSE(s.Close());
  EXPECT_EQ(s.ErrorInfo(), kDosDiskFull);

  env_.SetDiskBudget(-1);
  env_.FailNth(FaultOp::kSync, 1);
  BufStream t(dir_ / "g", OpenMode::kCreate);
  t.WriteText("abc");
  EXPECT_FALSE(t.Sync());
  // Only the first sync was set to fail, yet Close still reports it: the failure is remembered.
  EXPECT_FALSE(t.Close());
}

// A rewrite that fails at any step leaves the old file and no temporary.
TEST_F(FaultStreamTest, WriteFileAtomicKeepsTheOldFileOnFailure) {
  testkit::WriteFile(dir_ / "base.dat", "old");
  for (FaultOp op : {FaultOp::kCreate, FaultOp::kWrite, FaultOp::kSync, FaultOp::kReplace}) {
    env_.FailNth(op, 1);
    EXPECT_NE(WriteFileAtomic(dir_ / "BASE.DAT", "new"), kDosOk);
    // Listing the whole directory shows a temporary left behind, and that the file keeps its own
    // spelling.
    EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{"base.dat"});
    EXPECT_EQ(testkit::ReadFile(dir_ / "base.dat"), "old");
  }
  EXPECT_EQ(WriteFileAtomic(dir_ / "BASE.DAT", "new"), kDosOk);
  EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{"base.dat"});
  EXPECT_EQ(testkit::ReadFile(dir_ / "base.dat"), "new");
}

// Pairs a text with the lines it must give: CR LF counts as one end, so "\r\r\n\n" is three empty
// lines, and a final line end adds no empty line after it.
TEST(TextReaderTest, LinesEndAsOnDos) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\n\x1A" "b\n", {"a"}},
      {"ab\x1A" "cd", {"ab"}},
      {"\x1A", {}},
      {"", {}},
      {"0123456789ABCDEF\r\nx", {"01234567", "x"}},  // cut, rest skipped
      {"\r\r\n\n", {"", "", ""}},
  };
  testkit::TempDir dir;
  for (size_t bufSize : {2, 3, 5, 8192}) {  // CR and LF fall on both sides of a refill
    for (const Case& c : cases) {
      testkit::WriteFile(dir / "t.txt", c.text);
      TextReader r;
      ASSERT_EQ(r.Open(dir / "T.TXT", bufSize), kDosOk);
      std::vector<std::string> got;
      std::string line;
      while (r.ReadLine(&line, 8)) got.push_back(line);
      EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text) << " buf " << bufSize;
      EXPECT_TRUE(r.Eof());
      EXPECT_EQ(r.Error(), kDosOk);
    }
  }
  TextReader r;
  EXPECT_EQ(r.Open(dir / "nodir/x.txt"), kDosPathNotFound);
  EXPECT_FALSE(r.IsOpen());
}

}  // namespace
}  // namespace platform
