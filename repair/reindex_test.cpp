// Re-indexing a section file from its header: the index it gets, dupes,
// the stale temporary file, names that fail the checks, moves between file
// systems, and every rename, copy and write failing in turn.
#include "repair/reindex.h"

#include <sys/stat.h>

#include "repair/repair_test_fixture.h"

namespace {

using platform::FaultOp;

TEST_F(RepairTest, ReindexRegistersTheSectionAsTheScannerDid) {
  Store(1);
  Store(2, true);
  Store(1);  // the same message again: a dupe
  auto was = LoadIndex("FOO.j00");
  ASSERT_TRUE(was);
  EraseIndexes();
  writer_.Reset();
  for (const char* name : {"0000_1.UUE", "0000_2.UUE", "0000_1.D00"})
    EXPECT_TRUE(ReindexSectionFile(writer_, UuePath(name))) << name;

  auto now = LoadIndex("FOO.j00");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->FileName, "FOO.ZIP");
  EXPECT_EQ(now->Area, "FIDO.UUE");
  EXPECT_EQ(now->MsgFrom, "Ann Smith");
  EXPECT_EQ(now->FromNet, 5020);
  EXPECT_EQ(now->TotalSections, 2);
  EXPECT_TRUE(now->IsComplete());
  ASSERT_EQ(now->Sections.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    const TSectionRecord* s = now->FindSection(n);
    ASSERT_TRUE(s);
    EXPECT_EQ(static_cast<uint32_t>(s->MsgTime), kAnnTime);
    EXPECT_EQ(static_cast<uint32_t>(s->FromSum), kAnnSum);
    // The whole file, header included.
    EXPECT_EQ(s->Size, static_cast<int32_t>(std::filesystem::file_size(UuePath(s->FileName))));
  }
  ASSERT_EQ(now->FindSection(1)->Dupes.size(), 1u);
  EXPECT_TRUE(IndexesNameExistingFiles());
  EXPECT_EQ(Contents().size(), 3u);
  EXPECT_EQ(was->Sections.size(), now->Sections.size());
}

TEST_F(RepairTest, AStaleTemporaryFileGoesToTheBadFolder) {
  Store(1, true);
  EraseIndexes();
  writer_.Reset();
  testkit::WriteFile(UuePath(kReindexTempName), "stale");
  EXPECT_TRUE(ReindexSectionFile(writer_, UuePath("0000_1.UUE")));
  EXPECT_EQ(testkit::ReadFile(Settings.BadPath + "BAD_0.UUE"), "stale");
  EXPECT_FALSE(testkit::Exists(UuePath(kReindexTempName)));
  EXPECT_NE(LogText().find("+ 13:04:05  Lost $TMPUUE$.$$$ -> bad\r\n"), std::string::npos);
}

TEST_F(RepairTest, AStaleTemporaryFileThatCantMoveStopsTheRegistration) {
  Store(1, true);
  EraseIndexes();
  writer_.Reset();
  testkit::WriteFile(UuePath(kReindexTempName), "stale");
  env_.FailNth(FaultOp::kRename, 1);
  EXPECT_FALSE(ReindexSectionFile(writer_, UuePath("0000_1.UUE")));
  EXPECT_EQ(testkit::ReadFile(UuePath(kReindexTempName)), "stale");
  EXPECT_TRUE(testkit::Exists(UuePath("0000_1.UUE")));
  EXPECT_TRUE(IndexFiles().empty());
  const std::string log = LogText();
  EXPECT_NE(log.find("! 13:04:05  Can't move $TMPUUE$.$$$\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lost $TMPUUE$"), std::string::npos);
}

TEST_F(RepairTest, NamesThatFailTheChecksAreNotRegistered) {
  for (const char* name : {"..", "CON.ZIP", "A\\B.ZIP", "NUL"}) {
    SCOPED_TRACE(name);
    TParsedSection p;
    p.HeaderSeen = p.Recognised = true;
    p.FileName = name;
    p.SectionNo = 1;
    testkit::WriteFile(UuePath("0009_1.UUE"), "text");
    EXPECT_FALSE(RegisterParsedSection(writer_, UuePath("0009_1.UUE"), p));
    EXPECT_EQ(UueFiles(), std::vector<std::string>{"0009_1.UUE"});
  }
}

TEST_F(RepairTest, ATakenSectionNameLeavesTheFileWhereItWas) {
  // Under SECTIONEXIST OVERWRITE a second copy of a registered section gets
  // the section's own name, which a move never replaces.
  Settings.SectionExist = kSectionOverwrite;
  Store(1, true);
  testkit::WriteFile(UuePath("COPY.UUE"), ReadUue("0000_1.UUE"));
  const auto before = Snapshot();
  EXPECT_FALSE(ReindexSectionFile(writer_, UuePath("COPY.UUE")));
  EXPECT_EQ(Snapshot(), before);
}

// A file from another file system (the bad folder of CHECKBAD can be on
// one) is copied into the base, checked, and only then erased.
TEST_F(RepairTest, AFileFromAnotherFileSystemIsCopiedIn) {
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat(Settings.UuePath.c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second file system";
  Store(1, true);
  const std::string text = ReadUue("0000_1.UUE");
  EraseIndexes();
  std::filesystem::remove(UuePath("0000_1.UUE"));
  std::string away = "/dev/shm/veldrim-reindex-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(away);
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    writer_.Reset();
    testkit::WriteFile(away + "FOO.U00", text);
    env_.FailNth(FaultOp::kWrite, n);
    const bool stopped = Stopped([&] { ReindexSectionFile(writer_, away + "FOO.U00"); });
    env_.FailNth(FaultOp::kWrite, 0);
    const bool moved = !testkit::Exists(away + "FOO.U00");
    std::multiset<std::string> all = Contents();
    if (moved) EXPECT_EQ(all.count(text), 1u);
    else EXPECT_EQ(testkit::ReadFile(away + "FOO.U00"), text);
    EXPECT_FALSE(testkit::Exists(away + kReindexTempName));
    EXPECT_TRUE(IndexesNameExistingFiles());
    if (n == 0) {
      EXPECT_TRUE(moved && !stopped);
      EXPECT_EQ(IndexFiles().size(), 1u);
    }
    for (const std::string& f : UueFiles()) std::filesystem::remove(UuePath(f));
    std::filesystem::remove(away + "FOO.U00");
  }
  std::filesystem::remove_all(away);
}

// Every rename, create, write, replace and erase of a registration failing
// in turn: no file is lost, no index names a missing file.
TEST_F(RepairTest, EveryFailureLeavesTheFilesAndIndexesSound) {
  int fired = 0;
  for (FaultOp op : {FaultOp::kRename, FaultOp::kCreate, FaultOp::kWrite, FaultOp::kReplace,
                     FaultOp::kSync, FaultOp::kErase}) {
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(op) << ":" << n);
      UseBase("run" + std::to_string(static_cast<int>(op)) + "-" + std::to_string(n));
      Store(1);
      Store(2, true);
      EraseIndexes();
      Store(3);  // a new index of FOO.ZIP: the re-indexed sections join it
      testkit::WriteFile(UuePath(kReindexTempName), "stale");
      writer_.Reset();
      const std::multiset<std::string> before = Contents();
      env_.FailNth(op, n);
      Stopped([&] {
        ReindexSectionFile(writer_, UuePath("0000_1.UUE"));
        ReindexSectionFile(writer_, UuePath("0000_2.UUE"));
      });
      if (env_.Fired()) ++fired;
      env_.FailNth(op, 0);
      EXPECT_EQ(Contents(), before);
      EXPECT_TRUE(IndexesNameExistingFiles());
    }
  }
  EXPECT_GT(fired, 8);
}

}  // namespace
