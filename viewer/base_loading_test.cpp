#include "viewer/base_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/index_golden.h"
#include "platform/env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"
#include "viewer/busy_cursor.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-31 12:00:00, the clock of every test.
const platform::DateTime kNow{2026, 12, 31, 12, 0, 0};

uint32_t TimeAt(int day, int hour, int minute, int second) {
  return platform::PackDosTime({2026, 12, day, hour, minute, second});
}
const uint32_t kOld = TimeAt(28, 9, 30, 0);  // three days before today

// A base directory, a description directory and a program directory with the
// caches, on a fixed clock.
class BaseLoadingTest : public ::testing::Test {
 public:
  void SetUp() override {
    env_.SetClock(kNow);
    old_ = platform::SetEnv(&env_);
    for (const char* d : {"base", "desc", "prog", "dl"}) fs::create_directory(dir_ / d);
    testkit::ResetProgramState();
    ViewerConfig.UuePath = dir_ / "base/";
    ViewerConfig.DescriptionDir = dir_ / "desc/";
    SetQueueDir(ViewerConfig.DescriptionDir);
    state_.baseCachePath = dir_ / "prog/uu_base.ndx";
    state_.decodedCachePath = dir_ / "prog/decoded.ndx";
    ViewerSetup.Options |= kOptFastIndexLoading;
    ViewerSetup.Filter = 0xFF;
    state_.checkLostLinks = false;
  }
  void TearDown() override {
    platform::SetEnv(old_);
    testkit::ResetProgramState();
  }

  // An index file with sections 1..present of total, a comment to tell its
  // copies apart, and the file time given.
  void WriteIndex(const std::string& name, const std::string& comment, uint32_t time,
                  int present = 2, int total = 2) {
    TIndexRecord r("FILE" + name.substr(0, 2) + ".ZIP", name, 1);
    r.Area = "R50.FILES";
    r.Comment = comment;
    r.TotalSections = total;
    r.TotalBytes = 5000;
    for (int n = 1; n <= present; ++n) r.AddSection("0001_" + std::to_string(n) + ".UUE", n, n == total, 0, 0, 100);
    r.IsComplete();
    const std::string path = dir_ / ("base/" + name);
    {
      platform::BufStream s(path, platform::OpenMode::kCreate);
      r.Store(s);
      ASSERT_TRUE(s.Close());
    }
    ASSERT_EQ(platform::GetEnv()->SetFileTime(path, time), platform::kDosOk);
  }
  // A queue file for the index name, with two description lines; answers
  // its name.
  std::string WriteQueue(const std::string& indexName, const std::string& decoded, uint32_t time) {
    testkit::WriteFile(dir_ / "text.txt", "Line one\r\n@Line two\r\n");
    TIndexRecord index("ARC.ZIP", indexName, 1);
    index.Area = "R50.FILES";
    std::string name = NextQueueFileName(indexName);
    EXPECT_TRUE(WriteQueueFile(index, decoded, dir_ / "text.txt", "ZIP", 1000));
    EXPECT_EQ(platform::GetEnv()->SetFileTime(dir_ / ("desc/" + name), time), platform::kDosOk);
    return name;
  }
  // The state's records as "name:comment:age" items in loading order.
  std::string Loaded() {
    std::string out;
    for (const auto& r : state_.records) {
      if (!out.empty()) out += " ";
      out += r->IndexName + ":" + r->Comment + ":" + std::to_string(r->CacheAge);
    }
    return out;
  }
  // "comment:age" of the one record of that name.
  std::string Of(const std::string& indexName) {
    std::string out;
    for (const auto& r : state_.records)
      if (r->IndexName == indexName) out += r->Comment + ":" + std::to_string(r->CacheAge);
    return out;
  }
  // One fast loading with the cache writes that go with it.
  void FastLoad() {
    LoadWithCaches(state_);
    WriteDecodedCache(state_);
    WriteBaseCache(state_);
  }

  testkit::TempDir dir_;
  testkit::CaptureEnv env_;
  platform::Env* old_ = nullptr;
  TViewerState state_;
};

TEST_F(BaseLoadingTest, FastLoadingKeepsTheBaseInStepWithTheDisk) {
  struct Case {
    const char* name;
    std::function<void(BaseLoadingTest&)> change;  // between the two loadings
    const char* want;                               // the second loading
  };
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  const Case cases[] = {
      {"unchanged files come from the cache, ages against today",
       [](BaseLoadingTest&) {}, "A.J00:disk:3 B.J00:disk:3 A.Q00::3"},
      {"a touched file is read anew",
       [](BaseLoadingTest& t) { t.WriteIndex("B.J00", "new", TimeAt(30, 8, 0, 0)); },
       "A.J00:disk:3 B.J00:new:1 A.Q00::3"},
      {"an equal time comes from the cache, not the disk",
       [](BaseLoadingTest& t) { t.WriteIndex("B.J00", "restored", kOld); },
       "A.J00:disk:3 B.J00:disk:3 A.Q00::3"},
      {"a deleted queue file leaves the list",
       [](BaseLoadingTest& t) { fs::remove(t.dir_ / "desc/A.Q00"); }, "A.J00:disk:3 B.J00:disk:3"},
      {"a deleted index file leaves the list",
       [](BaseLoadingTest& t) { fs::remove(t.dir_ / "base/A.J00"); }, "B.J00:disk:3 A.Q00::3"},
      {"a lost link drops a cached record and erases its queue file",
       [&](BaseLoadingTest&) {
         state_.checkLostLinks = true;
         fs::remove(decoded);
       },
       "A.J00:disk:3 B.J00:disk:3"},
      {"absent caches: all from disk",
       [](BaseLoadingTest& t) {
         fs::remove(t.dir_ / "prog/uu_base.ndx");
         fs::remove(t.dir_ / "prog/decoded.ndx");
         t.WriteIndex("A.J00", "again", kOld);
       },
       "A.J00:again:3 A.Q00::0 B.J00:disk:3"},
      {"empty caches: all from disk",
       [](BaseLoadingTest& t) {
         testkit::WriteFile(t.dir_ / "prog/uu_base.ndx", "");
         testkit::WriteFile(t.dir_ / "prog/decoded.ndx", "");
         t.WriteIndex("A.J00", "again", kOld);
       },
       "A.J00:again:3 A.Q00::0 B.J00:disk:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    fs::remove_all(dir_.path());
    fs::create_directory(dir_.path());
    SetUp();
    testkit::WriteFile(decoded, "zip");
    WriteIndex("A.J00", "disk", kOld);
    WriteIndex("B.J00", "disk", kOld);
    WriteQueue("A.J00", decoded, kOld);
    FastLoad();
    // A queue file read from disk shows age 0 at first.
    // Without caches every file comes from disk, in name order.
    EXPECT_EQ(Loaded(), "A.J00:disk:3 A.Q00::0 B.J00:disk:3");
    // Same time, new text: "probe" shows only when A.J00 is read from disk.
    WriteIndex("A.J00", "probe", kOld);
    c.change(*this);
    FastLoad();
    EXPECT_EQ(Loaded(), c.want);
    if (std::string(c.name).find("lost") != std::string::npos) {
      EXPECT_FALSE(testkit::Exists(dir_ / "desc/A.Q00"));
    }
  }
}

TEST_F(BaseLoadingTest, SlowLoadingReadsTheDiskAndEscStopsIt) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  WriteIndex("A.J00", "a", kOld, 1, 2);
  WriteIndex("B.J00", "b", kOld);
  WriteQueue("A.J00", decoded, kOld);
  testkit::WriteFile(dir_ / "base/PHOTO.JPG", "not an index");
  ViewerSetup.Options &= ~kOptFastIndexLoading;

  auto view = LoadBase(state_);
  EXPECT_EQ(Loaded(), "A.J00:a:3 B.J00:b:3 A.Q00::0");
  EXPECT_EQ(view->Count(), 3u);
  // Slow loading writes no cache.
  EXPECT_FALSE(testkit::Exists(dir_ / "prog/decoded.ndx"));

  // The bottom row starts with "..." and then names each file, all under
  // the hourglass, which is gone before the abort box.
  struct EscAfterFirst : TLoadingUi {
    std::vector<std::string> shown;
    bool aborted = false, ended = false, busyThroughout = true;
    void ShowName(const std::string& name) override {
      shown.push_back(name);
      busyThroughout = busyThroughout && BusyCursorShown();
    }
    bool EscPending() override { return true; }
    void End() override { ended = true; }
    void Aborted() override { aborted = ended && !BusyCursorShown(); }
  } ui;
  view = LoadBase(state_, &ui);
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"...", "A.J00"}));
  EXPECT_TRUE(ui.busyThroughout);
  EXPECT_TRUE(ui.aborted);
  // What was read so far, and the queue files all the same.
  EXPECT_EQ(Loaded(), "A.J00:a:3 A.Q00::0");

  // Without a description directory no queue file is read.
  ViewerConfig.DescriptionDir.clear();
  view = LoadBase(state_);
  EXPECT_EQ(Loaded(), "A.J00:a:3 B.J00:b:3");
}

// The bottom line names a file only when 50 ms went by since it last
// changed, and the last file at the end; the clock here moves on by the
// step between two files.
TEST_F(BaseLoadingTest, SlowLoadingNamesFilesAtMostEveryFiftyMilliseconds) {
  for (char c = 'A'; c <= 'K'; ++c) WriteIndex(std::string(1, c) + ".J00", "", kOld);
  ViewerSetup.Options &= ~kOptFastIndexLoading;
  struct StepClock : TLoadingUi {
    testkit::CaptureEnv* env;
    int stepMs;
    int64_t ms = 0;
    std::vector<std::string> shown;
    void ShowName(const std::string& name) override { shown.push_back(name); }
    void Set() {
      platform::DateTime t = kNow;
      t.second = static_cast<int>(ms / 1000);
      t.hundredths = static_cast<int>(ms % 1000 / 10);
      env->SetClock(t);
    }
    bool EscPending() override {
      ms += stepMs;
      Set();
      return false;
    }
  };
  using V = std::vector<std::string>;
  const struct {
    int stepMs;
    V want;
  } cases[] = {
      {0, {"...", "K.J00"}},
      {20, {"...", "D.J00", "G.J00", "J.J00", "K.J00"}},
      {50, {"...", "B.J00", "C.J00", "D.J00", "E.J00", "F.J00", "G.J00", "H.J00", "I.J00", "J.J00", "K.J00"}},
      // A clock set back counts as time gone by.
      {-10, {"...", "B.J00", "C.J00", "D.J00", "E.J00", "F.J00", "G.J00", "H.J00", "I.J00", "J.J00", "K.J00"}},
  };
  for (const auto& c : cases) {
    StepClock ui;
    ui.env = &env_;
    ui.stepMs = c.stepMs;
    ui.ms = c.stepMs < 0 ? 10000 : 0;
    ui.Set();
    LoadIndexFiles(state_, &ui);
    EXPECT_EQ(ui.shown, c.want) << "step " << c.stepMs;
    EXPECT_EQ(state_.records.size(), 11u);
  }
}

TEST_F(BaseLoadingTest, FastLoadingWithoutDescriptionDirectoryListsTheCurrentOne) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  WriteQueue("A.J00", decoded, kOld);
  ViewerConfig.DescriptionDir.clear();
  const std::string cwd = platform::GetEnv()->CurrentDir();
  ASSERT_EQ(platform::GetEnv()->ChangeDir(dir_ / "desc"), platform::kDosOk);
  LoadWithCaches(state_);
  platform::GetEnv()->ChangeDir(cwd);
  EXPECT_EQ(Loaded(), "A.Q00::0");
}

TEST_F(BaseLoadingTest, CachesGoldenBytes) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  WriteIndex("A.J00", "c", kOld, 1, 2);
  WriteQueue("A.J00", decoded, kOld);
  FastLoad();

  GoldenBytes base;
  base.L(0x14000000).S("FILEA..ZIP").S("R50.FILES").S("A.J00").S("").S("").S("").S("c").L(1);
  base.Section("0001_1.UUE", 1, 0, 0, 100);
  // Status block: ErrorNo, TotalSections, FileDate, ErrorLevel, Group, TotalBytes, flags ...
  base.L(0).L(2).L(0).L(0).L(1).L(5100).Zeros(61 - 24);
  base.W(2026).W(12).W(28).W(9).W(30).W(0).W(3);
  EXPECT_EQ(testkit::ReadFile(dir_ / "prog/uu_base.ndx"), base.str());

  GoldenBytes dec;
  dec.L(0).L(0).L(0).L(0).L(1).L(1000).B(0).B(0).B(0).B(1).Zeros(61 - 28);  // Complete
  dec.S("R50.FILES").S("").S("").S("").S("").S("ARC.ZIP").S("A.Q00").S(decoded).S("ZIP");
  dec.W(2026).W(12).W(28).W(9).W(30).W(0);
  // The description lines start right after the record in the queue file.
  const size_t textPos = dec.str().size();
  dec.L(static_cast<uint32_t>(textPos));
  EXPECT_EQ(testkit::ReadFile(dir_ / "prog/decoded.ndx"), dec.str());
  // Neither write leaves a temporary behind.
  EXPECT_EQ(testkit::ListDir(dir_ / "prog"), (std::vector<std::string>{"decoded.ndx", "uu_base.ndx"}));

  // The description lines, read at the cached position: a leading '@' stays
  // 01h, and the read that meets the end gives one empty last line.
  state_.records.clear();
  LoadWithCaches(state_);
  auto* r = dynamic_cast<TDecodedRecord*>(state_.records.back().get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TextPos, static_cast<int32_t>(textPos));
  EXPECT_EQ(ReadDescriptionLines(*r), (TLineCollection{"Line one", "\x01Line two", ""}));
}

TEST_F(BaseLoadingTest, CacheCutAtEveryLengthGivesWholeRecordsOnly) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  WriteIndex("A.J00", "cache", kOld);
  WriteIndex("B.J00", "cache", kOld);
  WriteQueue("A.J00", decoded, kOld);
  WriteQueue("B.J00", decoded, kOld);
  FastLoad();
  const std::string baseCache = testkit::ReadFile(dir_ / "prog/uu_base.ndx");
  const std::string decodedCache = testkit::ReadFile(dir_ / "prog/decoded.ndx");
  const size_t firstIndex = baseCache.size() / 2, firstDecoded = decodedCache.size() / 2;
  // Same times, new texts: only a record read from disk shows "disk".
  WriteIndex("A.J00", "disk", kOld);
  WriteIndex("B.J00", "disk", kOld);

  for (size_t len = 0; len <= baseCache.size(); ++len) {
    testkit::WriteFile(dir_ / "prog/uu_base.ndx", baseCache.substr(0, len));
    LoadWithCaches(state_);
    ASSERT_EQ(state_.records.size(), 4u) << "cut at " << len;
    EXPECT_EQ(Of("A.J00"), len >= firstIndex ? "cache:3" : "disk:3") << "cut at " << len;
    EXPECT_EQ(Of("B.J00"), len == baseCache.size() ? "cache:3" : "disk:3") << "cut at " << len;
  }
  for (size_t len = 0; len <= decodedCache.size(); ++len) {
    testkit::WriteFile(dir_ / "prog/decoded.ndx", decodedCache.substr(0, len));
    LoadWithCaches(state_);
    // Queue files read from disk show age 0, cached ones their age.
    ASSERT_EQ(state_.records.size(), 4u) << "cut at " << len;
    EXPECT_EQ(Of("A.Q00"), len >= firstDecoded ? ":3" : ":0") << "cut at " << len;
    EXPECT_EQ(Of("B.Q00"), len == decodedCache.size() ? ":3" : ":0") << "cut at " << len;
  }
}

TEST_F(BaseLoadingTest, HugeSectionCountInTheCacheEndsItsReading) {
  WriteIndex("A.J00", "cache", kOld, 0, 2);
  FastLoad();
  std::string cache = testkit::ReadFile(dir_ / "prog/uu_base.ndx");
  // The count follows the mark and seven strings: FILEA..ZIP R50.FILES A.J00 "" "" "" cache.
  const size_t at = 4 + 11 + 10 + 6 + 1 + 1 + 1 + 6;
  ASSERT_EQ(cache.substr(at, 4), std::string(4, '\0'));
  cache.replace(at, 4, "\xFF\xFF\xFF\x7F");
  testkit::WriteFile(dir_ / "prog/uu_base.ndx", cache + cache);
  WriteIndex("A.J00", "disk", kOld, 0, 2);
  LoadWithCaches(state_);
  EXPECT_EQ(Loaded(), "A.J00:disk:3");
}

TEST_F(BaseLoadingTest, WholeLongNamesFindTheirOwnCachedRecords) {
  WriteIndex("ABCDEFGHIJKLMNOP.J00", "cache", kOld);
  WriteIndex("ABCDEFGHIJKLXXXX.J00", "cache", kOld);
  FastLoad();
  WriteIndex("ABCDEFGHIJKLMNOP.J00", "disk", kOld);
  WriteIndex("ABCDEFGHIJKLXXXX.J00", "disk", kOld);
  LoadWithCaches(state_);
  EXPECT_EQ(Loaded(), "ABCDEFGHIJKLMNOP.J00:cache:3 ABCDEFGHIJKLXXXX.J00:cache:3");
}

TEST_F(BaseLoadingTest, FileChangedTwiceWithinTwoSecondsIsReadAgain) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  // Written in the same two-second step the clock is in, and a settled one.
  const uint32_t justNow = platform::PackDosTime(kNow);
  WriteIndex("A.J00", "first", justNow);
  WriteIndex("B.J00", "first", TimeAt(31, 11, 59, 58));
  std::string q = WriteQueue("A.J00", decoded, justNow);
  FastLoad();
  EXPECT_EQ(Loaded(), "A.J00:first:0 A.Q00::0 B.J00:first:0");
  // The unsettled files are cached without a time.
  state_.records.clear();
  {
    platform::BufStream s(state_.baseCachePath, platform::OpenMode::kRead);
    auto a = TIndexRecord::Load(s, true);
    auto b = TIndexRecord::Load(s, true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->CacheTime[0], 0);
    EXPECT_EQ(b->CacheTime[0], 2026);
  }
  // The second change keeps the file time.
  WriteIndex("A.J00", "second", justNow);
  WriteIndex("B.J00", "second", TimeAt(31, 11, 59, 58));
  testkit::WriteFile(dir_ / "text.txt", "");
  std::filesystem::remove(dir_ / ("desc/" + q));
  WriteQueue("A.J00", dir_ / "dl/OTHER.ZIP", justNow);
  env_.SetClock({2026, 12, 31, 12, 0, 10});
  FastLoad();
  EXPECT_EQ(Loaded(), "A.J00:second:0 B.J00:first:0 A.Q00::0");
  auto* r = dynamic_cast<TDecodedRecord*>(state_.records.back().get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->DecodedPath, dir_ / "dl/OTHER.ZIP");
}

TEST_F(BaseLoadingTest, QueueFilesAreErasedOnlyWhenTheyHoldNoRecord) {
  const std::string decoded = dir_ / "dl/ARC.ZIP";
  testkit::WriteFile(decoded, "zip");
  std::string good = WriteQueue("A.J00", decoded, kOld);
  testkit::WriteFile(dir_ / "desc/0CUT.Q00", testkit::ReadFile(dir_ / ("desc/" + good)).substr(0, 70));
  testkit::WriteFile(dir_ / "desc/NOTES.QXT", "not a queue file");
  ViewerSetup.Options &= ~kOptFastIndexLoading;

  // A failing read keeps the file it could not read.
  env_.FailNth(platform::FaultOp::kRead, 1);
  LoadBase(state_);
  EXPECT_TRUE(env_.Fired());
  EXPECT_EQ(Loaded(), "A.Q00::0");
  EXPECT_TRUE(testkit::Exists(dir_ / "desc/0CUT.Q00"));
  // Read whole, the cut one holds no record and goes; the other name was
  // never a queue file.
  LoadBase(state_);
  EXPECT_FALSE(testkit::Exists(dir_ / "desc/0CUT.Q00"));
  EXPECT_TRUE(testkit::Exists(dir_ / "desc/NOTES.QXT"));

  // Lost links: a decoded file in a directory that is not there (a disk
  // not mounted) keeps its queue file; one gone from its directory does not.
  state_.checkLostLinks = true;
  std::string unmounted = WriteQueue("B.J00", dir_ / "gone/ARC.ZIP", kOld);
  fs::remove(decoded);
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "slow");
    if (fast) ViewerSetup.Options |= kOptFastIndexLoading;
    else ViewerSetup.Options &= ~kOptFastIndexLoading;
    LoadBase(state_);
    EXPECT_EQ(Loaded(), "");
    EXPECT_TRUE(testkit::Exists(dir_ / ("desc/" + unmounted)));
  }
  EXPECT_FALSE(testkit::Exists(dir_ / ("desc/" + good)));
}

}  // namespace
