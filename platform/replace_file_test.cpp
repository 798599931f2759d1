/*
 * Drives the helpers for fresh names, placing and cleanup against real files in a temporary
 * directory, with faults injected at chosen steps. Calls pass through a stack of environments: the
 * fixture's own on top, FaultEnv where one is used beneath it, and the host at the bottom. The
 * tables of cases set a fault, run one operation and then compare the return code with the
 * directory's whole listing, so a temporary left behind shows up as well as a damaged target. Each
 * fixture puts the previous environment back when its test ends.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/fault_env.h"
#include "platform/format.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetEnv(&env_);
    testkit::WriteFile(temp_, "whole");
  }
  void TearDown() override { SetEnv(previous_); }

  // A name supply that hands out names in turn, then "".
  std::function<std::string()> Names(std::vector<std::string> names) {
    return [this, names]() mutable {
      // Counted before the check for an empty supply, so the call that answers with an empty name
      // is included.
      ++asked_;
      if (names.empty()) return std::string();
      std::string n = dir_ / names.front();
      names.erase(names.begin());
      return n;
    };
  }

  // Must be declared before temp_, whose initializer uses it.
  testkit::TempDir dir_;
  std::string temp_ = dir_ / "VLDR000.$$$";
  FaultEnv env_{HostEnv()};
  Env* previous_ = nullptr;
  int asked_ = 0;
  std::string placed_;
};

TEST_F(PublishTest, TakesTheFirstFreeNameAndNeverReplaces) {
  testkit::WriteFile(dir_ / "2.msg", "theirs");
  testkit::WriteFile(dir_ / "3.MSG", "theirs too");  // taken in another case
  EXPECT_EQ(PublishUnderFreeName(temp_, Names({"2.msg", "3.msg", "4.msg", "5.msg"}), 16, &placed_),
            kDosOk);
  EXPECT_EQ(placed_, dir_ / "4.msg");
  // Two taken names and the free one; 5.msg is not asked for.
  EXPECT_EQ(asked_, 3);
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"2.msg", "3.MSG", "4.msg"}));
  EXPECT_EQ(testkit::ReadFile(dir_ / "2.msg"), "theirs");
  EXPECT_EQ(testkit::ReadFile(dir_ / "3.MSG"), "theirs too");
  EXPECT_EQ(testkit::ReadFile(dir_ / "4.msg"), "whole");
}

TEST_F(PublishTest, WithoutAFreeNameOrWhenTheRenameFailsTheTemporaryStays) {
  testkit::WriteFile(dir_ / "2.msg", "theirs");
  struct Case {
    const char* title;
    std::vector<std::string> names;
    int tries;
    bool failRename;
    int rc, asked;
  } cases[] = {
      {"names spent", {"2.msg"}, 16, false, kDosFileExists, 2},
      {"tries spent", {"2.msg", "9.msg"}, 1, false, kDosFileExists, 1},
      {"the rename fails", {"5.msg", "6.msg"}, 16, true, kDosAccessDenied, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    asked_ = 0;
    // A count of 1 fails the first rename, and 0 leaves renames alone.
    env_.FailNth(FaultOp::kRename, c.failRename ? 1 : 0);
    EXPECT_EQ(PublishUnderFreeName(temp_, Names(c.names), c.tries, &placed_), c.rc);
    // With the names spent there are two calls, for 2.msg and for the empty answer. With one try,
    // 9.msg is not reached although it is free. A failed rename to 5.msg, which does not exist, is
    // no clash, so it ends the search after one call.
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"2.msg", "VLDR000.$$$"}));
    EXPECT_EQ(testkit::ReadFile(dir_ / "2.msg"), "theirs");
  }
}

// A file whose Close fails, as a full disk shows itself only then.
class CloseFailingFile : public File {
 public:
  // Takes over the real file; apart from Close, the methods hand their calls straight to it.
  explicit CloseFailingFile(std::unique_ptr<File> f) : f_(std::move(f)) {}
  int Read(void* buf, size_t n, size_t* got) override { return f_->Read(buf, n, got); }
  int Write(const void* buf, size_t n) override { return f_->Write(buf, n); }
  int Seek(int64_t pos) override { return f_->Seek(pos); }
  int64_t Tell() override { return f_->Tell(); }
  int64_t Size() override { return f_->Size(); }
  int Truncate() override { return f_->Truncate(); }
  int Sync() override { return f_->Sync(); }
  int Lock() override { return f_->Lock(); }
  int LockWait() override { return f_->LockWait(); }
  // The real file is closed first, so its handle is released and the temporary can be erased; the
  // error is then reported whatever the real result was.
  int Close() override {
    f_->Close();
    return kDosWriteFault;
  }

 private:
  std::unique_ptr<File> f_;
};

// Adds the one fault that shows up in a file rather than in an environment call, by swapping the
// opened file for a CloseFailingFile.
class CloseFaultEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  bool failClose = false;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    int rc = EnvWrapper::Open(path, mode, out);
    // Limited to files made new, which is how WriteBeside opens its temporary; other opens get the
    // plain file.
    if (rc == kDosOk && failClose && mode == OpenMode::kCreateNew)
      *out = std::make_unique<CloseFailingFile>(std::move(*out));
    return rc;
  }
};

class WriteBesideTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetEnv(&env_); }
  void TearDown() override { SetEnv(previous_); }

  // Settings for a writer whose temporaries run from .~00 to .~03 and whose content is data.
  TWriteBeside How(bool replace, const std::string& data) {
    TWriteBeside how;
    how.name = [this](int i) { return dir_ / Format(".~%02x", {i}); };
    how.tries = 4;
    how.replace = replace;
    // data is copied into the lambda, since the settings are returned and may outlive the
    // argument.
    how.write = [data](File& f) { return f.Write(data.data(), data.size()); };
    return how;
  }

  testkit::TempDir dir_;
  FaultEnv faults_{HostEnv()};
  // Sits on top of faults_, so both kinds of fault can be set at once; it keeps a pointer to
  // faults_, which therefore has to be declared first.
  CloseFaultEnv env_{&faults_};
  Env* previous_ = nullptr;
};

// Whatever step fails, the old file (or none) stays and no temporary is
// left; with replace off an existing file is never replaced.
TEST_F(WriteBesideTest, AFailedStepLeavesTheOldFileAndNoTemporary) {
  // The steps of WriteBeside in the order they run; kPlace stands for the final rename or replace.
  enum Fault { kNone, kCreate, kWrite, kSync, kClose, kPlace };
  struct Case {
    const char* title;
    bool replace, targetThere;
    Fault fault;
    int rc;
  } cases[] = {
      {"replace: written", true, true, kNone, kDosOk},
      {"replace: new file", true, false, kNone, kDosOk},
      {"replace: no temporary made", true, true, kCreate, kDosAccessDenied},
      {"replace: write fails", true, true, kWrite, kDosWriteFault},
      {"replace: sync fails", true, true, kSync, kDosWriteFault},
      {"replace: close fails", true, true, kClose, kDosWriteFault},
      {"replace: the replace fails", true, true, kPlace, kDosAccessDenied},
      {"no replace: new file", false, false, kNone, kDosOk},
      {"no replace: the file is there", false, true, kNone, kDosAccessDenied},
      {"no replace: no temporary made", false, false, kCreate, kDosAccessDenied},
      {"no replace: write fails", false, false, kWrite, kDosWriteFault},
      {"no replace: sync fails", false, false, kSync, kDosWriteFault},
      {"no replace: close fails", false, false, kClose, kDosWriteFault},
      {"no replace: the rename fails", false, false, kPlace, kDosAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Starts each case from an empty directory, so the listing at the end shows only what this
    // case left.
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    if (c.targetThere) testkit::WriteFile(dir_ / "base.dat", "old");
    // The refused create gives kDosAccessDenied. As How leaves takenOnDenied off, that ends the
    // search instead of moving on to .~01.
    faults_.FailNth(FaultOp::kCreate, c.fault == kCreate ? 1 : 0);
    faults_.FailNth(FaultOp::kWrite, c.fault == kWrite ? 1 : 0);
    faults_.FailNth(FaultOp::kSync, c.fault == kSync ? 1 : 0);
    env_.failClose = c.fault == kClose;
    // PlaceFinished calls Replace or Rename depending on the flag, so the fault has to be set on
    // the matching operation.
    faults_.FailNth(c.replace ? FaultOp::kReplace : FaultOp::kRename, c.fault == kPlace ? 1 : 0);
    // Asks for BASE.DAT where the file on disk may be base.dat, so the target has to be found
    // ignoring case. With replace off, that existing file makes the rename fail with
    // kDosAccessDenied.
    const int rc = WriteBeside(dir_ / "BASE.DAT", How(c.replace, "new"));
    // A case sets only one of these two, so both are cleared lest a fault that was not reached
    // carry over into a later case.
    faults_.FailNth(FaultOp::kReplace, 0);
    faults_.FailNth(FaultOp::kRename, 0);
    EXPECT_EQ(rc, c.rc);
    const bool placed = rc == kDosOk;
    // A file already there keeps its spelling; a new one takes the name asked for.
    const std::string name = c.targetThere ? "base.dat" : "BASE.DAT";
    // One file is expected if the write succeeded or an old file was there; otherwise the
    // directory must be empty, without a temporary.
    if (placed || c.targetThere) {
      EXPECT_EQ(testkit::ListDir(dir_.path()), std::vector<std::string>{name});
      EXPECT_EQ(testkit::ReadFile(dir_ / name), placed ? "new" : "old");
    } else {
      EXPECT_TRUE(testkit::ListDir(dir_.path()).empty());
    }
  }
}

// Taken names are passed over; a refusal counts as taken only when asked,
// otherwise it ends the search.
TEST_F(WriteBesideTest, FreshNamesPassOverTakenOnes) {
  struct Case {
    const char* title;
    int refused;  // the name index the opener refuses (-1: none)
    bool takenOnDenied;
    int rc;
    const char* made;
  } cases[] = {
      {"taken names skipped", -1, false, kDosOk, ".~02"},
      {"a refusal ends it", 2, false, kDosAccessDenied, ""},
      {"a refusal counted as taken", 2, true, kDosOk, ".~03"},
      {"all taken", 3, true, kDosAccessDenied, ""},
  };
  // Two names are taken for good, so a search with no refusal settles on .~02.
  testkit::WriteFile(dir_ / ".~00", "x");
  testkit::WriteFile(dir_ / ".~01", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> tried;
    std::string made;
    // Four tries cover indexes 0 to 3, so the empty name for higher indexes is not reached here.
    const int rc = CreateFreshName(
        [&](int i) { return i < 4 ? dir_ / Format(".~%02x", {i}) : std::string(); }, 4,
        [&](const std::string& path) {
          tried.push_back(path);
          // Index -1 matches none of the four names. Index 3 stands for refusing both .~02 and
          // .~03, so with .~00 and .~01 on disk every name is taken and the last error,
          // kDosAccessDenied, is what comes back.
          if (path == dir_ / Format(".~%02x", {c.refused}) ||
              (c.refused == 3 && path >= dir_ / ".~02"))
            return static_cast<int>(kDosAccessDenied);
          std::unique_ptr<File> f;
          return GetEnv()->Open(path, OpenMode::kCreateNew, &f);
        },
        &made, c.takenOnDenied);
    EXPECT_EQ(rc, c.rc);
    // On failure made must stay as it was, here empty.
    EXPECT_EQ(made, c.made[0] ? dir_ / c.made : std::string());
    // Frees the name again, so the next case starts with only .~00 and .~01 taken.
    if (rc == kDosOk) GetEnv()->Erase(made);
  }
}

TEST_F(WriteBesideTest, ALeftoverGoesInEveryCaseAndALinkIsNotFollowed) {
  // Three entries will match out.bin in different cases, one of them a link to this file; none has
  // exactly the spelling asked for.
  testkit::WriteFile(dir_ / "keep.txt", "theirs");
  testkit::WriteFile(dir_ / "OUT.bin", "stale");
  testkit::WriteFile(dir_ / "out.BIN", "stale too");
  testkit::WriteFile(dir_ / "other.bin", "kept");
  std::filesystem::create_symlink(dir_ / "keep.txt", dir_ / "Out.Bin");
  EXPECT_TRUE(RemoveLeftover(dir_ / "out.bin"));
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"keep.txt", "other.bin"}));
  // The content is intact, so the link itself was erased and not the file it leads to.
  EXPECT_EQ(testkit::ReadFile(dir_ / "keep.txt"), "theirs");
  std::filesystem::create_symlink(dir_ / "gone.txt", dir_ / "OUT.BIN");  // leads nowhere
  // The loop over the listing passes this link by, so the closing Erase of the path has to get it,
  // and in another case than the one asked for.
  EXPECT_TRUE(RemoveLeftover(dir_ / "out.bin"));
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"keep.txt", "other.bin"}));
}

}  // namespace
}  // namespace platform
