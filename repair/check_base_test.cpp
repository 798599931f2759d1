// CHECK and REINDEX in-process: linking, what moves for its size and what
// doesn't, indexes that can't be read, failed moves, the counters.
#include "repair/check_base.h"

#include "repair/repair_test_fixture.h"

namespace {

using platform::FaultOp;

// An Env on which one file can't be opened for reading.
class UnreadableEnv : public SectionTestEnv {
 public:
  // Compared exactly, case included, with the name part of the path, so the directory doesn't
  // matter.
  std::string unreadable;
  int Open(const std::string& path, platform::OpenMode mode,
           std::unique_ptr<platform::File>* out) override {
    // Refuses read opens alone: the other modes go on to the base class, so the file can still be
    // created and stands in the directory like any other.
    if (mode == platform::OpenMode::kRead && FileNamePart(path) == unreadable)
      return platform::kDosAccessDenied;
    return SectionTestEnv::Open(path, mode, out);
  }
};

TEST(CheckList, MarkLinkedMarksEachEntryOnce) {
  TCheckList list;
  list.Add({"0000_1.UUE", "0000_1.uue", 300, false});
  list.Add({"0000_2.UUE", "0000_2.UUE", 300, false});
  // Name alone decides what a duplicate is: this entry differs in RealName and Size and is dropped
  // all the same.
  list.Add({"0000_1.UUE", "other", 1, false});  // dropped
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(MarkLinked(list, "0000_1.uue"));
  // The same entry in another case. A second claim gets false, which is how a file named by two
  // indexes counts as found just once.
  EXPECT_FALSE(MarkLinked(list, "0000_1.UUE"));
  // A name without an entry gives false too, so the result doesn't tell "already marked" from "not
  // there".
  EXPECT_FALSE(MarkLinked(list, "0000_3.UUE"));
  EXPECT_TRUE(list[0].Linked);
  EXPECT_FALSE(list[1].Linked);
}

TEST_F(RepairTest, SizeMovesOnlyFilesNoIndexNames) {
  Store(1, true);
  // The index now names a file of 10 bytes: it stays, however small.
  testkit::WriteFile(UuePath("0000_1.UUE"), "0123456789");
  // 199 and 200 bytes lie on the two sides of the lower size limit: S199 is counted bad and moved
  // for its size, S200 passes as good. BIG passes as well, so both leave later, as files no index
  // claims.
  testkit::WriteFile(UuePath("S199.UUE"), std::string(199, 's'));
  testkit::WriteFile(UuePath("S200.UUE"), std::string(200, 's'));
  testkit::WriteFile(UuePath("BIG.UUE"), std::string(65001, 'b'));
  testkit::WriteFile(UuePath("0000_1.D07"), "dupe");
  CheckMode(run_);
  EXPECT_EQ(UueFiles(), (std::vector<std::string>{"0000_1.UUE", "FOO.j00"}));
  EXPECT_EQ(run_.stats.UueGood, 3);  // 0000_1, S200 and BIG; S200 and BIG leave as lost
  EXPECT_EQ(run_.stats.UueBad, 1);
  EXPECT_EQ(run_.stats.DupeBad, 1);
  // Compared by content, so the test doesn't depend on the names the files get in BadPath; the
  // multiset would also show a file that arrived twice.
  std::multiset<std::string> bad;
  for (const std::string& n : testkit::ListDir(Settings.BadPath))
    bad.insert(testkit::ReadFile(Settings.BadPath + n));
  EXPECT_EQ(bad, (std::multiset<std::string>{std::string(199, 's'), std::string(200, 's'),
                                             std::string(65001, 'b'), "dupe"}));
  const std::string log = LogText();
  for (const char* want : {"$ 13:04:05  Moved bad uue: S199.UUE", "$ 13:04:05  Moved bad dupe: 0000_1.D07",
                           "+ 13:04:05  Lost S200.UUE -> bad", "+ 13:04:05  Lost BIG.UUE -> bad"})
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
}

TEST_F(RepairTest, AFailedMoveIsLoggedAndNothingClaimsItMoved) {
  testkit::WriteFile(UuePath("TINY.UUE"), "tiny");
  testkit::WriteFile(UuePath("JUNK.UUE"), std::string(300, 'j'));
  // The first rename is the one for TINY.UUE, as files are moved for their size before the lost
  // ones are dealt with. JUNK.UUE at 300 bytes passes the size check, and its later move succeeds.
  env_.FailNth(FaultOp::kRename, 1);
  CheckMode(run_);
  env_.FailNth(FaultOp::kRename, 0);
  // UueBad counts the files found bad, not the moves done, so it is 1 although TINY.UUE stays in
  // the base.
  EXPECT_EQ(run_.stats.UueBad, 1);
  EXPECT_TRUE(testkit::Exists(UuePath("TINY.UUE")));
  const std::string log = LogText();
  EXPECT_NE(log.find("! 13:04:05  Can't move TINY.UUE\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Moved bad uue"), std::string::npos);
  EXPECT_NE(log.find("+ 13:04:05  Lost JUNK.UUE -> bad"), std::string::npos);
}

TEST_F(RepairTest, AnIndexThatCantBeReadStopsTheCheckBeforeAnyChange) {
  UnreadableEnv env;
  env.SetClock(platform::DateTime{});
  platform::SetEnv(&env);
  Store(1, true);
  Store(1, true, "BAR.ZIP");
  // A damaged index would be erased and TINY.UUE moved by a check that runs through. They give the
  // run something to change, so that equal snapshots prove it stopped in time.
  testkit::WriteFile(UuePath("BAR.j00"), "damaged");
  testkit::WriteFile(UuePath("TINY.UUE"), "tiny");
  env.unreadable = "FOO.j00";
  const auto before = Snapshot();
  for (void (*mode)(TRepairRun&) : {CheckMode, ReindexMode}) {
    // CHECK runs with changes allowed, so its unchanged snapshot comes from the stop alone.
    run_.options.CheckOnly = mode == ReindexMode;  // REINDEX -Check removes nothing either
    EXPECT_TRUE(Stopped([&] { mode(run_); }));
    EXPECT_EQ(Snapshot(), before);
  }
  // env is a local object, so env_ must be installed again before it goes out of scope and before
  // the fixture's TearDown runs.
  platform::SetEnv(&env_);
  EXPECT_NE(LogText().find("Fatal: Can't read index: FOO.j00"), std::string::npos);
}

TEST_F(RepairTest, IndexesAreCheckedAndWhatTheyNameIsCounted) {
  Store(1);
  Store(2, true);
  Store(1);  // dupe 0000_1.D00
  // A second index with another name inside, naming one file twice and a
  // dupe that is gone.
  auto index = LoadIndex("FOO.j00");
  // FOO.J05 now names 0000_1.UUE in both sections, a file FOO.j00 claims as well. One index takes
  // it first, and the other two mentions count as lost: UueLost is 2.
  index->Sections[1]->FileName = "0000_1.UUE";
  index->Sections[0]->Dupes[0]->FileName = "0000_1.D01";
  {
    platform::BufStream out(UuePath("FOO.J05"), platform::OpenMode::kCreate);
    index->Store(out);
    ASSERT_TRUE(out.Close());
  }
  testkit::WriteFile(UuePath("BAD.J01"), "no index");
  // Extensions that begin with J or D like those of indexes and dupes. IndexBad stays at 1 for
  // BAD.J01, so PHOTO.JPG isn't taken for a broken index.
  testkit::WriteFile(UuePath("PHOTO.JPG"), "jpeg");
  testkit::WriteFile(UuePath("NOTES.DOC"), "doc");
  run_.options.CheckOnly = true;
  const auto before = Snapshot();
  CheckMode(run_);
  EXPECT_EQ(Snapshot(), before);
  const TRepairStats& s = run_.stats;
  EXPECT_EQ(s.IndexGood, 2);
  EXPECT_EQ(s.IndexBad, 1);
  // The bad index is counted but not erased, since CheckOnly is set.
  EXPECT_EQ(s.IndexErased, 0);
  EXPECT_EQ(s.UueGood, 2);
  EXPECT_EQ(s.UueLost, 2);  // FOO.J05's sections find theirs taken
  EXPECT_EQ(s.DupeGood, 1);
  EXPECT_EQ(s.DupeLost, 1);
  EXPECT_NE(env_.out.find("Internal name mismatch warning: FOO.J05 (must be: FOO.j00)!\r\n"),
            std::string::npos)
      << env_.out;
  EXPECT_NE(LogText().find("! 13:04:05  Name mismatch: FOO.J05 (must be: FOO.j00)!"),
            std::string::npos);

  run_.options.CheckOnly = false;
  // The counters live in run_ and would add up over both passes; the second pass has to start from
  // zero on the base the first one left unchanged.
  run_.stats = TRepairStats{};
  CheckMode(run_);
  EXPECT_EQ(run_.stats.IndexErased, 1);
  EXPECT_FALSE(testkit::Exists(UuePath("BAD.J01")));
  EXPECT_TRUE(testkit::Exists(UuePath("PHOTO.JPG")));
  EXPECT_TRUE(testkit::Exists(UuePath("NOTES.DOC")));
}

TEST_F(RepairTest, ReindexKeepsEveryFileAndRemovesOnlyIndexes) {
  Store(1);
  Store(2, true);
  testkit::WriteFile(UuePath("PHOTO.JPG"), "jpeg");
  // JAR begins with J like the extension of FOO.j00; removing indexes by that letter alone would
  // take this file along.
  testkit::WriteFile(UuePath("FOO.JAR"), "jar");
  const auto contents = Contents();
  ReindexMode(run_);
  EXPECT_EQ(Contents(), contents);
  EXPECT_EQ(IndexFiles(), std::vector<std::string>{"FOO.j00"});
  // The old index is gone by now, so a complete one shows that both sections were found again from
  // the section files themselves.
  EXPECT_TRUE(LoadIndex("FOO.j00")->IsComplete());
  EXPECT_TRUE(IndexesNameExistingFiles());
  EXPECT_TRUE(testkit::Exists(UuePath("PHOTO.JPG")));
  EXPECT_TRUE(testkit::Exists(UuePath("FOO.JAR")));
}

}  // namespace
