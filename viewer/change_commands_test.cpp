#include "viewer/change_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/base_lock.h"
#include "base/queue_file.h"
#include "base/section_temp.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/tui/backend.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"
#include "viewer/base_list.h"
#include "viewer/base_loading.h"
#include "viewer/commands.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_app_test_fixture.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"

namespace {

using namespace tui;
namespace fs = std::filesystem;

constexpr uint32_t kOldTime = 0x5D9C5000;  // a fixed DOS time in the past

// Fails setting a file's time, once asked to.
class TimeFaultEnv : public testkit::CaptureEnv {
 public:
  int SetFileTime(const std::string& path, uint32_t t) override {
    return failTime ? platform::kDosAccessDenied : CaptureEnv::SetFileTime(path, t);
  }
  bool failTime = false;
};

// The in-memory screen, telling a test each time the program looks for a
// key without waiting and none is there (the wait box's polls).
class PollBackend : public TMemoryBackend {
 public:
  bool GetEvent(TEvent* event, bool wait) override {
    if (!wait && script.empty() && onIdlePoll) onIdlePoll();
    if (wait && onWait) onWait();
    return TMemoryBackend::GetEvent(event, wait);
  }
  std::function<void()> onIdlePoll;
  std::function<void()> onWait;  // a box waits for the sysop
};

class ChangeCommandsTest : public TViewerAppFixture<TimeFaultEnv, PollBackend> {
 protected:
  void SetUp() override {
    env_.SetClock({2026, 12, 31, 12, 0, 0});
    BeginViewerTest();
    fs::create_directory(dir_ / "base");
    fs::create_directory(dir_ / "desc");
    // As every base that scan has run on has it.
    testkit::WriteFile(dir_ / ("base/" + std::string(kBaseLockName)), "");
    ViewerConfig.UuePath = dir_ / "base/";
    ViewerConfig.DescriptionDir = dir_ / "desc/";
    ViewerSetup = TViewerSetup();
    ViewerSetup.Filter = 0xFF;
    StartApp();
  }
  // An index file with its section files on disk, and its record (read
  // back) at the end of the state's records.
  TIndexRecord* AddFile(const std::string& fileName, int group, int sections) {
    const std::string prefix = platform::Format("%04x", {group});
    TIndexRecord r(fileName, prefix + ".J00", group);
    r.Area = "R50.FILES";
    r.TotalSections = sections;
    for (int n = 1; n <= sections; ++n) {
      const std::string s = prefix + "_" + std::to_string(n) + ".UUE";
      r.AddSection(s, static_cast<uint16_t>(n), n == sections, 0, 0, 10);
      testkit::WriteFile(dir_ / ("base/" + s), "section " + std::to_string(n) + " of " + fileName + "\r\n");
    }
    r.TotalBytes = 2048 * sections;
    r.IsComplete();
    WriteIndex(r);
    TRecordList one;
    LoadIndexInto(IndexPath(r), one, kOldTime, TodayDate());
    State().records.push_back(std::move(one.front()));
    return State().records.back().get();
  }
  std::string IndexPath(const TIndexRecord& r) { return dir_ / ("base/" + r.IndexName); }
  void WriteIndex(const TIndexRecord& r) {
    platform::BufStream s(IndexPath(r), platform::OpenMode::kCreate);
    r.Store(s);
    ASSERT_TRUE(s.Close());
    env_.SetFileTime(IndexPath(r), kOldTime);
  }
  uint32_t TimeOf(const std::string& path) {
    uint32_t t = 0;
    env_.GetFileTime(path, &t);
    return t;
  }
  // A list window over records (the state's records when none are given).
  TBaseListDialog* Window(const std::vector<TIndexRecord*>& records = {}) {
    auto* w = new TBaseListDialog(State(), "Base");
    auto* view = new TBaseCollection(false);
    view->Duplicates = true;
    view->Filter = 0xFF;
    if (records.empty()) InsertAll(*view, State().records);
    for (TIndexRecord* r : records) view->Insert(r);
    TBaseListRec rec{view, 0};
    w->SetData(&rec);
    DeskTop->Insert(w);
    return w;
  }
  // The base lock held as another run holds it: by another open file.
  std::unique_ptr<platform::File> HoldBaseLock() {
    std::unique_ptr<platform::File> f;
    EXPECT_EQ(platform::HostEnv()->Open(ViewerConfig.UuePath + kBaseLockName,
                                        platform::OpenMode::kAppend, &f),
              platform::kDosOk);
    EXPECT_EQ(f->Lock(), platform::kDosOk);
    return f;
  }
  // What scan does to a file's index meanwhile: more sections, one with a
  // dupe, their files written.
  void AddSectionsOnDisk(const TIndexRecord& r, int from, int to) {
    TIndexRecord onDisk;
    {
      platform::BufStream s(IndexPath(r), platform::OpenMode::kRead);
      ASSERT_TRUE(onDisk.LoadFrom(s));
    }
    const std::string prefix = platform::Format("%04x", {r.Group});
    for (int n = from; n <= to; ++n) {
      const std::string name = prefix + "_" + std::to_string(n) + ".UUE";
      TSectionRecord* added = onDisk.AddSection(name, static_cast<uint16_t>(n), false, 0, 0, 10);
      testkit::WriteFile(dir_ / ("base/" + name), "late section\r\n");
      if (n == to) {
        const std::string dupe = prefix + "_" + std::to_string(n) + ".D01";
        added->AddDupe(dupe, static_cast<uint16_t>(n), false, 0, 0);
        testkit::WriteFile(dir_ / ("base/" + dupe), "late dupe\r\n");
      }
    }
    WriteIndex(onDisk);
  }
  bool InMaster(const TIndexRecord* r) {
    for (const auto& p : State().records)
      if (p.get() == r) return true;
    return false;
  }
};

TEST_F(ChangeCommandsTest, SaveKeepsTheFileTimeAndReachesTheFile) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 2);
  RememberStoredForm(State().change, *r);
  r->Comment = "new comment";
  ASSERT_TRUE(SaveIndexItem(State().change, r));
  EXPECT_EQ(TimeOf(IndexPath(*r)), kOldTime);
  platform::BufStream s(IndexPath(*r), platform::OpenMode::kRead);
  EXPECT_EQ(TIndexRecord::Load(s)->Comment, "new comment");
  EXPECT_EQ(testkit::ListDir(dir_ / "base").size(), 4u);  // no temporary left
}

TEST_F(ChangeCommandsTest, EveryFailingStepLeavesTheOldIndexWhole) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 1);
  const std::string before = testkit::ReadFile(IndexPath(*r));
  struct Case {
    const char* what;
    platform::FaultOp op;
    int nth;
  } cases[] = {{"write", platform::FaultOp::kWrite, 1},
               {"sync", platform::FaultOp::kSync, 1},
               {"replace", platform::FaultOp::kReplace, 1},
               {"create", platform::FaultOp::kCreate, 2},  // the first opens the base lock
               {"time", platform::FaultOp::kWrite, 0}};
  for (const Case& c : cases) {
    r->Comment.clear();  // as on disk
    RememberStoredForm(State().change, *r);
    r->Comment = std::string("changed by ") + c.what;
    r->CacheTime[0] = 2026;
    env_.failTime = c.nth == 0;
    if (c.nth) env_.FailNth(c.op, c.nth);
    backend_.Key(kbEnter);
    EXPECT_FALSE(SaveIndexItem(State().change, r)) << c.what;
    env_.FailNth(c.op, 0);
    env_.failTime = false;
    EXPECT_TRUE(backend_.Showed("Can't update file 0001.J00!")) << c.what;
    EXPECT_EQ(testkit::ReadFile(IndexPath(*r)), before) << c.what;
    EXPECT_EQ(TimeOf(IndexPath(*r)), kOldTime) << c.what;
    EXPECT_EQ(r->CacheTime[0], 0) << c.what;  // the next loading reads the file
    EXPECT_EQ(testkit::ListDir(dir_ / "base").size(), 3u) << c.what;
  }
  // Without a fault the same steps reach the file: each failure was its fault's.
  r->Comment.clear();
  RememberStoredForm(State().change, *r);
  r->Comment = "saved";
  EXPECT_TRUE(SaveIndexItem(State().change, r));
}

TEST_F(ChangeCommandsTest, ASaveBrokenOffLeavesATemporaryTheNextScanRemoves) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 1);
  const std::string before = testkit::ReadFile(IndexPath(*r));
  RememberStoredForm(State().change, *r);
  r->Comment = "never saved";
  // As if the program died between writing and placing: nothing erases it.
  env_.FailNth(platform::FaultOp::kReplace, 1);
  env_.FailNth(platform::FaultOp::kErase, 1);
  backend_.Key(kbEnter);
  EXPECT_FALSE(SaveIndexItem(State().change, r));
  env_.FailNth(platform::FaultOp::kReplace, 0);
  env_.FailNth(platform::FaultOp::kErase, 0);
  ASSERT_EQ(testkit::ListDir(dir_ / "base").size(), 4u);
  RemoveStaleSectionTemps(ViewerConfig.UuePath);
  EXPECT_EQ(testkit::ListDir(dir_ / "base").size(), 3u);
  EXPECT_EQ(testkit::ReadFile(IndexPath(*r)), before);
}

TEST_F(ChangeCommandsTest, AnIndexChangedOnDiskIsNotOverwritten) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 1);
  RememberStoredForm(State().change, *r);
  // scan adds a section meanwhile.
  TIndexRecord onDisk(r->FileName, r->IndexName, 1);
  {
    platform::BufStream s(IndexPath(*r), platform::OpenMode::kRead);
    onDisk.LoadFrom(s);
  }
  onDisk.AddSection("0001_2.UUE", 2, true, 0, 0, 10);
  WriteIndex(onDisk);
  const std::string scanned = testkit::ReadFile(IndexPath(*r));
  r->Comment = "edited";
  r->CacheTime[0] = 2026;
  backend_.Key(kbEnter);
  // No other run waits while the sysop reads the box.
  bool heldOverBox = false;
  backend_.onWait = [&] { heldOverBox |= TemporaryHeld(ViewerConfig.UuePath + kBaseLockName); };
  EXPECT_FALSE(SaveIndexItem(State().change, r));
  backend_.onWait = nullptr;
  EXPECT_FALSE(heldOverBox);
  EXPECT_TRUE(backend_.Showed("Can't update file 0001.J00!"));
  EXPECT_EQ(testkit::ReadFile(IndexPath(*r)), scanned);
  EXPECT_EQ(r->CacheTime[0], 0);
  // Saved as it stands (the list's cmSaveCurrent), nothing remembered: the
  // file is still compared, and still kept.
  r->Comment.clear();
  backend_.Key(kbEnter);
  EXPECT_FALSE(SaveIndexItem(State().change, r));
  EXPECT_EQ(testkit::ReadFile(IndexPath(*r)), scanned);
}

TEST_F(ChangeCommandsTest, CommentFlagTotalAndStatusChangeTheFileNotItsTime) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 2);
  r->ErrorLevel = 3;
  r->Dupe = 1;
  WriteIndex(*r);
  TBaseListDialog* w = Window();
  TBaseListBox* lb = w->listBox;
  const std::string path = IndexPath(*r);
  auto reread = [&] {
    platform::BufStream s(path, platform::OpenMode::kRead);
    return TIndexRecord::Load(s);
  };
  ToggleCommentFlag(lb);
  EXPECT_EQ(reread()->CommentFlag, 1);
  lb->FocusedRecord()->Selected = 1;
  ResetStatus(lb);
  EXPECT_EQ(reread()->ErrorLevel, 0);
  EXPECT_EQ(reread()->Dupe, 0);
  // The total toggles to 0 and back, the record re-read in the view.
  for (int want : {0, 2}) {
    lb->FocusedRecord()->Selected = 1;
    ToggleTotal(lb);
    EXPECT_EQ(reread()->TotalSections, want);
    ASSERT_EQ(lb->List()->Count(), 1u);
    EXPECT_EQ(lb->FocusedRecord()->TotalSections, want);
    EXPECT_TRUE(InMaster(lb->FocusedRecord()));
    EXPECT_EQ(State().records.size(), 1u);
  }
  EXPECT_EQ(TimeOf(path), kOldTime);
}

TEST_F(ChangeCommandsTest, EditCommentSavesTheTypedText) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 1);
  TBaseListDialog* w = Window();
  backend_.Type("hello");
  backend_.Key(kbEnter);
  EditComment(w->listBox);
  platform::BufStream s(IndexPath(*r), platform::OpenMode::kRead);
  auto back = TIndexRecord::Load(s);
  EXPECT_EQ(back->Comment, "hello");
  EXPECT_EQ(back->CommentFlag, 1);
  backend_.Type("xx");
  backend_.Key(kbEsc);
  EditComment(w->listBox);
  EXPECT_EQ(r->Comment, "hello");
}

TEST_F(ChangeCommandsTest, FreezeAndEraseTheSections) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 2);
  TBaseListDialog* w = Window();
  backend_.Key(kbEnter);  // Freeze: Yes
  backend_.Key(kbEnter);  // erase the sections: Yes
  FreezeCmd(w->listBox);
  EXPECT_TRUE(backend_.Showed("Freeze file FILE.ZIP?"));
  EXPECT_EQ(r->Frozen, 1);
  EXPECT_TRUE(r->Sections.empty());
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001_1.UUE"));
  platform::BufStream s(IndexPath(*r), platform::OpenMode::kRead);
  EXPECT_EQ(TIndexRecord::Load(s)->Frozen, 1);
  EXPECT_EQ(TimeOf(IndexPath(*r)), kOldTime);

  // An index that can't be written keeps its sections and their files.
  TIndexRecord* q = AddFile("OTHER.ZIP", 2, 1);
  TBaseListDialog* w2 = Window({q});
  env_.failTime = true;
  backend_.Key(kbEnter);  // Freeze: Yes
  backend_.Key(kbEnter);  // erase the sections: Yes
  backend_.Key(kbEnter);  // "Can't update file"
  FreezeCmd(w2->listBox);
  env_.failTime = false;
  EXPECT_TRUE(backend_.Showed("Can't update file 0002.J00!"));
  EXPECT_TRUE(testkit::Exists(dir_ / "base/0002_1.UUE"));
  EXPECT_EQ(q->Sections.size(), 1u);
}

TEST_F(ChangeCommandsTest, DeleteAndReloadInsideASubListReachEveryView) {
  TIndexRecord* a = AddFile("A.ZIP", 1, 1);
  TIndexRecord* b = AddFile("B.ZIP", 2, 1);
  TIndexRecord* c = AddFile("C.ZIP", 3, 1);
  TBaseListDialog* main = Window();
  main->listBox->FocusItemNum(2);
  State().subListDepth = 1;
  TBaseListDialog* sub = Window({a, b});
  // Nothing selected: the focused file goes.
  DeleteSelected((EnsureSelection(sub->listBox), sub->listBox));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001.J00"));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001_1.UUE"));
  EXPECT_FALSE(InMaster(a));
  EXPECT_EQ(main->listBox->List()->Count(), 2u);
  // The list behind keeps no row for it: its last file stays in focus.
  EXPECT_EQ(main->listBox->range, 2);
  EXPECT_EQ(main->listBox->FocusedRecord(), c);
  ASSERT_EQ(sub->listBox->List()->Count(), 1u);
  // A re-read record takes the old one's place in both views.
  b->Selected = 1;
  ReloadSelected(sub->listBox);
  TIndexRecord* fresh = sub->listBox->List()->At(0);
  EXPECT_NE(fresh, b);
  EXPECT_EQ(fresh->FileName, "B.ZIP");
  EXPECT_TRUE(InMaster(fresh));
  EXPECT_EQ(main->listBox->List()->At(0), fresh);
  EXPECT_EQ(main->listBox->List()->At(1), c);
  DeskTop->Destroy(sub);
  State().subListDepth = 0;
  main->Draw();
  EXPECT_EQ(State().records.size(), 2u);
}

// While another run holds the base lock, each change waits in a box; Esc
// there gives up and nothing changes, on disk or in the list. Once the
// other run lets go, the same change is made.
TEST_F(ChangeCommandsTest, AChangeWaitsForTheBaseLockAndEscGivesUp) {
  struct Case {
    const char* what;
    std::vector<uint16_t> answers;  // to the questions before the wait
    std::function<void(TBaseListBox*)> command;
    std::function<bool()> changed;  // on disk
  };
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 2);
  r->ErrorLevel = 3;
  WriteIndex(*r);
  const std::string path = IndexPath(*r);
  auto reread = [&] {
    platform::BufStream s(path, platform::OpenMode::kRead);
    return TIndexRecord::Load(s);
  };
  const Case cases[] = {
      {"comment flag", {}, ToggleCommentFlag, [&] { return reread()->CommentFlag == 1; }},
      {"status", {}, [](TBaseListBox* lb) { EnsureSelection(lb), ResetStatus(lb); },
       [&] { return reread()->ErrorLevel == 0; }},
      {"comment", {'n', 'e', 'w', kbEnter}, EditComment, [&] { return reread()->Comment == "new"; }},
      {"freeze", {kbEnter, kbEnter}, FreezeCmd,
       [&] { return reread()->Frozen == 1 && !testkit::Exists(dir_ / "base/0001_1.UUE"); }},
      {"delete", {}, [](TBaseListBox* lb) { EnsureSelection(lb), DeleteSelected(lb); },
       [&] { return !testkit::Exists(path) && !testkit::Exists(dir_ / "base/0001_2.UUE"); }},
  };
  TBaseListDialog* w = Window();
  for (const Case& c : cases) {
    const std::string before = testkit::ReadFile(path);
    const std::vector<std::string> files = testkit::ListDir(dir_ / "base");
    const size_t sections = w->listBox->FocusedRecord()->Sections.size();
    std::unique_ptr<platform::File> other = HoldBaseLock();
    backend_.history.clear();
    backend_.Keys(c.answers);
    backend_.Key(kbEsc);  // in the wait box
    c.command(w->listBox);
    EXPECT_TRUE(backend_.Showed("Waiting for another run on this base...")) << c.what;
    EXPECT_TRUE(backend_.script.empty()) << c.what;
    EXPECT_EQ(testkit::ReadFile(path), before) << c.what;
    EXPECT_EQ(testkit::ListDir(dir_ / "base"), files) << c.what;
    EXPECT_FALSE(c.changed()) << c.what;
    ASSERT_EQ(w->listBox->List()->Count(), 1u) << c.what;
    EXPECT_EQ(w->listBox->FocusedRecord()->Sections.size(), sections) << c.what;

    // The other run ends while the box is up: the change goes through.
    backend_.Keys(c.answers);
    int polls = 0;
    backend_.onIdlePoll = [&] {
      if (++polls == 2) other.reset();
    };
    c.command(w->listBox);
    backend_.onIdlePoll = nullptr;
    EXPECT_GE(polls, 2) << c.what;
    EXPECT_TRUE(c.changed()) << c.what;
    EXPECT_FALSE(TemporaryHeld(ViewerConfig.UuePath + kBaseLockName)) << c.what;  // let go at once
  }
}

// A lock file that isn't ours is told and nothing changes; nothing waits.
TEST_F(ChangeCommandsTest, ALockFileNotOfOursStopsTheChange) {
  TIndexRecord* r = AddFile("FILE.ZIP", 1, 1);
  const std::string before = testkit::ReadFile(IndexPath(*r));
  const std::string lock = ViewerConfig.UuePath + kBaseLockName;
  fs::remove(lock);
  fs::create_directory(lock);
  TBaseListDialog* w = Window();
  backend_.Key(kbEnter);  // the error box
  ToggleCommentFlag(w->listBox);
  // The box wraps the text at its width.
  std::string shown;
  for (const std::string& row : backend_.history) shown += row;
  EXPECT_NE(shown.find("Base lock"), std::string::npos);
  EXPECT_NE(shown.find("is not a lock file of ours!"), std::string::npos);
  EXPECT_FALSE(backend_.Showed("Waiting for another run on this base..."));
  EXPECT_EQ(testkit::ReadFile(IndexPath(*r)), before);
  EXPECT_EQ(r->CommentFlag, 0);
  EXPECT_TRUE(fs::is_directory(lock));
}

// Under the lock each index is read again: a delete erases the sections and
// dupes scan added after the list was loaded, and leaves an index name
// another file took meanwhile; a freeze lands on what scan wrote (no
// conflict) and erases every section it names then.
TEST_F(ChangeCommandsTest, DeleteAndFreezeTakeTheIndexAsItIsOnDiskNow) {
  TIndexRecord* a = AddFile("A.ZIP", 1, 2);
  TIndexRecord* b = AddFile("B.ZIP", 2, 1);
  TIndexRecord* c = AddFile("C.ZIP", 3, 1);
  AddSectionsOnDisk(*a, 3, 4);
  AddSectionsOnDisk(*b, 2, 3);
  // C's index was deleted and its name taken by another file since.
  TIndexRecord other("OTHER.ZIP", c->IndexName, 3);
  other.AddSection("0003_1.UUE", 1, true, 0, 0, 10);
  WriteIndex(other);

  TBaseListDialog* w = Window({a, c});
  a->Selected = c->Selected = 1;
  DeleteSelected(w->listBox);
  for (const char* gone : {"0001.J00", "0001_1.UUE", "0001_2.UUE", "0001_3.UUE", "0001_4.UUE", "0001_4.D01"})
    EXPECT_FALSE(testkit::Exists(dir_ / ("base/" + std::string(gone)))) << gone;
  EXPECT_TRUE(testkit::Exists(dir_ / "base/0003.J00"));
  EXPECT_TRUE(testkit::Exists(dir_ / "base/0003_1.UUE"));
  EXPECT_EQ(w->listBox->List()->Count(), 0u);

  TBaseListDialog* wb = Window({b});
  backend_.Key(kbEnter);  // Freeze: Yes
  backend_.Key(kbEnter);  // erase the sections: Yes
  FreezeCmd(wb->listBox);
  EXPECT_FALSE(backend_.Showed("Can't update file 0002.J00!"));
  platform::BufStream s(IndexPath(*b), platform::OpenMode::kRead);
  std::unique_ptr<TIndexRecord> frozen = TIndexRecord::Load(s);
  EXPECT_EQ(frozen->Frozen, 1);
  EXPECT_TRUE(frozen->Sections.empty());
  for (const char* gone : {"0002_1.UUE", "0002_2.UUE", "0002_3.UUE", "0002_3.D01"})
    EXPECT_FALSE(testkit::Exists(dir_ / ("base/" + std::string(gone)))) << gone;
  EXPECT_EQ(b->Frozen, 1);
}

TEST_F(ChangeCommandsTest, DeleteADecodedFileErasesItsQueueFileAndTheFile) {
  auto d = std::make_unique<TDecodedRecord>();
  d->FileName = "OUT.ZIP";
  d->IndexName = "0001.Q00";
  d->DecodedPath = dir_ / "OUT.ZIP";
  d->Selected = 1;
  testkit::WriteFile(dir_ / "desc/0001.Q00", "q");
  testkit::WriteFile(dir_ / "OUT.ZIP", "z");
  State().records.push_back(std::move(d));
  TBaseListDialog* w = Window();
  DeleteSelected(w->listBox);
  EXPECT_FALSE(testkit::Exists(dir_ / "desc/0001.Q00"));
  EXPECT_FALSE(testkit::Exists(dir_ / "OUT.ZIP"));
  EXPECT_TRUE(State().records.empty());
}

TEST_F(ChangeCommandsTest, DecodeArgumentVectors) {
  struct Case {
    std::vector<std::string> options;
    int32_t setup;
    std::vector<std::string> want;
  } cases[] = {
      {DecodeToOptions("C:\\FILES", 0x01 | 0x04), kOptSortBeforeDecoding,
       {"/L_decode_.$$$", "/DC:\\FILES", "/$E+", "/$F+", "/$U-", "/$D-", "-Sort"}},
      {DecodeToOptions("/srv/my files", 0x10 | 0x02 | 0x08), 0,
       {"/L_decode_.$$$", "/C", "/D/srv/my files", "/$E-", "/$F-", "/$U+", "/$D+"}},
      {{}, 0, {"/L_decode_.$$$"}},
      {{}, kOptRunToStartDecoder, {"/L_decode_.$$$", "-Run"}},
      {{}, kOptRunToStartDecoder | kOptSortBeforeDecoding, {"/L_decode_.$$$", "-Sort", "-Run"}},
  };
  for (const Case& c : cases) {
    ViewerSetup.Options = c.setup;
    EXPECT_EQ(DecodeProgramArgs(c.options), c.want);
  }
}

TEST_F(ChangeCommandsTest, DecodeBatchListsRealPathsAndRunsDecode) {
  fs::create_directory(dir_ / "Work");
  ASSERT_EQ(env_.ChangeDir(dir_ / "Work/"), 0);
  TIndexRecord* a = AddFile("A.ZIP", 1, 1);
  TIndexRecord* b = AddFile("B.ZIP", 2, 2);
  b->TotalSections = 3;
  b->Complete = 0;
  a->Selected = b->Selected = 1;
  // The base named in another case than on disk: the list gets the real path.
  ViewerConfig.UuePath = dir_ / "BASE/";
  ViewerSetup.DecodeProgram = Script("decode.sh", "cp _decode_.$\\$\\$ list.copy\nprintf '%s\\n' \"$@\" > args\n");
  ViewerSetup.Options = kOptRunToStartDecoder;
  TBaseListDialog* w = Window();
  RunDecodeProgram(w->listBox, {}, "");
  EXPECT_EQ(testkit::ReadFile(dir_ / "Work/list.copy"), dir_ / "base/0001.J00\r\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "Work/args"), "/L_decode_.$$$\n-Run\n");
  EXPECT_FALSE(testkit::Exists(dir_ / "Work/_decode_.$$$"));
  EXPECT_FALSE(b->Selected);
}

TEST_F(ChangeCommandsTest, DecodingOnlyDecodedFilesCopiesThemAndRunsNothing) {
  fs::create_directory(dir_ / "Work");
  fs::create_directory(dir_ / "dest");
  ASSERT_EQ(env_.ChangeDir(dir_ / "Work/"), 0);
  auto d = std::make_unique<TDecodedRecord>();
  d->FileName = "OUT.ZIP";
  d->DecodedPath = dir_ / "A B&'$(X)'!.ZIP";
  d->Complete = 1;
  d->Selected = 1;
  testkit::WriteFile(d->DecodedPath, "zip bytes");
  State().records.push_back(std::move(d));
  ViewerSetup.DecodeProgram = Script("decode.sh", "touch ran\n");
  TBaseListDialog* w = Window();
  RunDecodeProgram(w->listBox, DecodeToOptions(dir_ / "dest", 0), dir_ / "dest");
  EXPECT_EQ(testkit::ReadFile(dir_ / "dest/A B&'$(X)'!.ZIP"), "zip bytes");
  EXPECT_FALSE(testkit::Exists(dir_ / "Work/ran"));
  EXPECT_FALSE(testkit::Exists(dir_ / "Work/_decode_.$$$"));
  // Copying onto itself (no destination, started where the file is) keeps it.
  ASSERT_EQ(env_.ChangeDir(dir_.path()), 0);
  State().records.back()->Selected = 1;
  RunDecodeProgram(w->listBox, {}, "");
  EXPECT_EQ(testkit::ReadFile(dir_ / "A B&'$(X)'!.ZIP"), "zip bytes");
}

TEST_F(ChangeCommandsTest, WriteToJoinsTheSections) {
  AddFile("FILE.ZIP", 1, 2);
  TBaseListDialog* w = Window();
  const std::string out = dir_ / "joined.uue";
  for (size_t i = 0; i < 12; ++i) backend_.Key(kbBack);
  backend_.Type(out);
  backend_.Key(kbEnter);
  WriteSectionsTo(w->listBox);
  EXPECT_EQ(testkit::ReadFile(out), "section 1 of FILE.ZIP\r\nsection 2 of FILE.ZIP\r\n");
}

}  // namespace

namespace {

TEST_F(ChangeCommandsTest, KeysOfTheListReachTheCommands) {
  AddFile("A.ZIP", 1, 1);
  AddFile("B.ZIP", 2, 1);
  WriteIndex(*State().records.back());  // the index files of both exist
  State().records.clear();
  backend_.Key(kbF8);                    // delete the focused file
  backend_.Key(kbEnter);                 // Yes
  backend_.Key(kbAltF5, kbAltShift);     // the user screen
  backend_.Key('x');                     // a key ends it
  backend_.Key(kbAltX, kbAltShift);      // exit, asked first
  backend_.Key(kbEnter);                 // Yes
  RunBaseList(*app_);
  EXPECT_TRUE(backend_.Showed("Delete all selected files?"));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001.J00"));
  EXPECT_TRUE(testkit::Exists(dir_ / "base/0002.J00"));
  EXPECT_TRUE(backend_.script.empty());
}

}  // namespace
