/*
 * Runs the dupe base against files in a temporary directory. The fixture swaps in an environment
 * that names this directory as the program's own, so the base, its backup and the temporary base
 * all land there. Tests lay down the starting bytes by hand, make the calls and compare whole
 * files with records built by Record. The same environment can make a chosen platform call fail,
 * which is how the broken backup write is staged.
 */
#include "base/dupe_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "platform/fault_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// Puts the program directory in a temporary directory.
class DirEnv : public platform::FaultEnv {
 public:
  explicit DirEnv(std::string dir) : FaultEnv(platform::HostEnv()), dir_(std::move(dir)) {}
  // TDupeBase appends its file names to this string as it stands, so it has to end in a separator
  // already.
  std::string ProgramDir() override { return dir_; }

 private:
  std::string dir_;
};

// Lowest byte first, as PutLong stores it: 414FA339h becomes 39 A3 4F 41. Zero bytes are appended
// like any other, so the result is 4 bytes long even for 0.
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// One stored record as docs/uue-base.md gives it.
std::string Record(int32_t size, uint32_t nameCrc, uint32_t dataCrc) {
  return Le32(static_cast<uint32_t>(size)) + Le32(nameCrc) + Le32(dataCrc);
}

class DupeBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    previous_ = platform::SetEnv(&env_);
  }
  // The previous environment goes back before env_ is destroyed with the fixture; otherwise GetEnv
  // would be left with a dangling pointer.
  void TearDown() override {
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }

  std::string Base() const { return dir_ / "veldrim.dup"; }
  std::string Backup() const { return dir_ / "veldrim.dbk"; }
  // A missing file gives nullopt and not "", so a comparison with an expected empty file fails
  // when the file was never created.
  std::optional<std::string> Contents(const std::string& path) const {
    if (!testkit::Exists(path)) return std::nullopt;
    return testkit::ReadFile(path);
  }

  // Must stay declared before env_, whose initializer takes the path from it.
  testkit::TempDir dir_;
  DirEnv env_{dir_.path()};
  platform::Env* previous_ = nullptr;
};

// A base is damaged when its size is 0 or no multiple of 12: 25 % 12 and 13 % 12 both leave 1.
// Init then prefers the backup and empties the base only when there is none. After a restore the
// size isn't judged again, which is why the backup of 25 bytes survives whole.
TEST_F(DupeBaseTest, OpeningRestoresOrCreatesAndRewritesTheBackup) {
  const std::string two = Record(10, 1, 2) + Record(20, 3, 4);
  const std::string three = two + Record(30, 5, 6);
  struct Case {
    const char* name;
    std::optional<std::string> base, backup;
    std::string expected;  // base and backup after the open
  };
  const std::vector<Case> cases = {
      {"no base and no backup", std::nullopt, std::nullopt, ""},
      {"no base but a backup", std::nullopt, two, two},
      {"base of 25 bytes, backup of 24", three.substr(0, 25), two, two},
      {"base of 25 bytes, no backup", three.substr(0, 25), std::nullopt, ""},
      // A torn backup is still taken whole: its records are kept.
      {"no base, backup of 25 bytes", std::nullopt, three.substr(0, 25), three.substr(0, 25)},
      {"base of 13 bytes, backup of 25", three.substr(0, 13), three.substr(0, 25),
       three.substr(0, 25)},
      {"empty base, backup", std::string(), two, two},
      {"healthy base, older backup", three, two, three},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so files left by the previous case would change which branch
    // Init takes.
    std::filesystem::remove(Base());
    std::filesystem::remove(Backup());
    if (c.base) testkit::WriteFile(Base(), *c.base);
    if (c.backup) testkit::WriteFile(Backup(), *c.backup);
    TDupeBase base;
    base.Init();
    EXPECT_EQ(Contents(Base()), c.expected);
    EXPECT_EQ(Contents(Backup()), c.expected);
    base.Done();
    // Exactly these two names may remain; a temporary file left behind by the backup write would
    // show up here.
    EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"veldrim.dbk", "veldrim.dup"}));
  }
}

// The steps share one base and depend on their order: fox brings it to 12 bytes, dog to 24, and
// the last step must still find fox in the first record, behind which dog now stands.
TEST_F(DupeBaseTest, IsDupeByContentWhateverTheName) {
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  const std::string dog = "The quick brown dog jumps over the lazy fox";
  struct Step {
    const char* name;
    std::optional<std::string> content;  // none: the file isn't there
    bool dupe;
    size_t baseSize;
  };
  const std::vector<Step> steps = {
      {"123456789", fox, false, 12},
      {"other.zip", fox, true, 12},      // same content under another name
      {"empty.txt", "", true, 12},       // empty files are dupes, never recorded
      {"dog.txt", dog, false, 24},       // same size, other content
      {"gone.zip", std::nullopt, false, 24},  // unreadable: neither dupe nor recorded
      {"123456789", fox, true, 24},
  };
  TDupeBase base;
  base.Init();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    std::string path = dir_ / s.name;
    std::filesystem::remove(path);
    if (s.content) testkit::WriteFile(path, *s.content);
    EXPECT_EQ(base.IsDupe(path, s.name), s.dupe);
    // Each record is in the file as soon as it is added.
    EXPECT_EQ(testkit::ReadFile(Base()).size(), s.baseSize);
  }
  // CRC-32 of the fox is 414FA339h; the name register of "123456789" is the
  // complement of its CRC-32 CBF43926h.
  std::string stored = testkit::ReadFile(Base());
  // 43 is the length of the fox text. The dog text is equally long, so only the content CRC tells
  // the two apart.
  EXPECT_EQ(stored.substr(0, 12), Record(43, 0x340BC6D9u, 0x414FA339u));
  EXPECT_TRUE(base.Search(0, 43, 0x414FA339u));
  // Size and CRC must both match: the right CRC with 44 instead of 43 finds nothing.
  EXPECT_FALSE(base.Search(0, 44, 0x414FA339u));
  base.Done();
  // The backup is the base as it was opened.
  EXPECT_EQ(testkit::ReadFile(Backup()), "");
}

// Python's zlib serves as the independent reference. NameCrc returns the register without the
// final complement, so the script flips the name's CRC with an XOR; FileCrc does complement, so
// the file values are printed plain.
TEST_F(DupeBaseTest, CrcsMatchZlib) {
  REQUIRE_PEERS("python3");
  const std::vector<size_t> sizes = {1, 8191, 8192, 8193, 100000};
  const std::string name = "Some File.ZIP";
  // The fixed seed gives the same blobs on every run, so a mismatch can be reproduced.
  std::mt19937 rng(7);
  std::vector<std::string> args = {"-c",
                                   "import sys,zlib\n"
                                   "print(zlib.crc32(sys.argv[1].encode()) ^ 0xFFFFFFFF)\n"
                                   "for f in sys.argv[2:]: print(zlib.crc32(open(f,'rb').read()))",
                                   name};
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string data(sizes[i], '\0');
    for (auto& b : data) b = static_cast<char>(rng());
    // The script prints one answer per argument in this order, the name first, and the loop below
    // reads them back in the same order.
    args.push_back(dir_ / ("blob" + std::to_string(i)));
    testkit::WriteFile(args.back(), data);
  }
  auto py = testkit::RunProcess("python3", args);
  ASSERT_EQ(py.exitCode, 0) << py.out;
  std::istringstream answers(py.out);
  uint64_t expected = 0;
  answers >> expected;
  EXPECT_EQ(TDupeBase::NameCrc(name), expected);
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    answers >> expected;
    int32_t size = 0;
    uint32_t crc = 0;
    TDupeBase::FileCrc(dir_ / ("blob" + std::to_string(i)), size, crc);
    EXPECT_EQ(size, static_cast<int32_t>(sizes[i]));
    EXPECT_EQ(crc, expected);
  }
}

// The base holds 24 bytes and the torn tail makes it 29. Add seeks to 29 - 29 % 12 = 24 and writes
// 12 bytes there, which covers all five stray ones and ends the file at 36.
TEST_F(DupeBaseTest, AddStartsAtAWholeRecord) {
  const std::string two = Record(10, 1, 2) + Record(20, 3, 4);
  testkit::WriteFile(Base(), two);
  TDupeBase base;
  base.Init();
  {
    // A torn record behind the last whole one, as an interrupted write leaves.
    std::ofstream torn(Base(), std::ios::binary | std::ios::app);
    // The stream closes with this block, so the bytes have reached the file before Add asks for
    // its size.
    torn << "xxxxx";
  }
  base.Add(7, 30, 9);
  EXPECT_EQ(testkit::ReadFile(Base()), two + Record(30, 7, 9));
  EXPECT_TRUE(base.Search(0, 30, 9));
  base.Done();
}

// Relies on the lock holding between two handles of one process. A failed Init leaves the object
// without a file, so the same object can try again once the first lets go.
TEST_F(DupeBaseTest, HeldBaseStopsASecondProgram) {
  TDupeBase first;
  first.Init();
  TDupeBase second;
  // With the defaults of 50 tries and 100 ms pauses the refusal would take about 5 seconds.
  second.lockTries = 2;
  second.lockPauseMs = 1;
  EXPECT_THROW(second.Init(), FatalExit);
  first.Done();
  second.Init();
  second.Done();
}

TEST_F(DupeBaseTest, FailedBackupWriteKeepsBothFiles) {
  const std::string two = Record(10, 1, 2) + Record(20, 3, 4);
  testkit::WriteFile(Base(), two + Record(30, 5, 6));
  testkit::WriteFile(Backup(), two);
  // The base is healthy at 36 bytes, so Init has no restore to do by Replace; the call that fails
  // is the one putting the new backup in place.
  env_.FailNth(platform::FaultOp::kReplace, 1);
  {
    TDupeBase base;
    EXPECT_THROW(base.Init(), FatalExit);
  }
  EXPECT_EQ(testkit::ReadFile(Base()), two + Record(30, 5, 6));
  EXPECT_EQ(testkit::ReadFile(Backup()), two);
}

// The leftover makes the create step report an existing file, which InitTemp accepts and then
// empties under the lock. The permanent base must come through unchanged, and no backup may
// appear, since InitTemp writes none.
TEST_F(DupeBaseTest, TemporaryBaseStartsEmptyAndIsErased) {
  testkit::WriteFile(Base(), Record(10, 1, 2));
  testkit::WriteFile(dir_ / "$tmp$.dup", "left over from a crash");
  std::string blob = dir_ / "a.bin";
  testkit::WriteFile(blob, "abc");
  TDupeBase temp;
  temp.InitTemp();
  EXPECT_EQ(testkit::ReadFile(dir_ / "$tmp$.dup"), "");
  EXPECT_FALSE(temp.IsDupe(blob, "a.bin"));
  EXPECT_TRUE(temp.IsDupe(blob, "b.bin"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "$tmp$.dup").size(), 12u);
  temp.DoneTemp();
  EXPECT_FALSE(testkit::Exists(dir_ / "$tmp$.dup"));
  EXPECT_EQ(testkit::ReadFile(Base()), Record(10, 1, 2));
  EXPECT_FALSE(testkit::Exists(Backup()));
}

}  // namespace
