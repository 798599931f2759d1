#include "viewer/glimmer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/version.h"
#include "platform/tui/backend.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"
#include "viewer/commands.h"
#include "viewer/viewer_app_test_fixture.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"

namespace {

using namespace tui;
namespace fs = std::filesystem;

class GlimmerTest : public TViewerAppFixture<> {
 protected:
  void SetUp() override {
    env_.SetClock({2026, 12, 31, 12, 0, 0});
    BeginViewerTest();
    for (const char* d : {"base", "flags"}) fs::create_directory(dir_ / d);
    ViewerConfig.UuePath = dir_ / "base/";
    ViewerConfig.DescriptionDir.clear();
    ViewerConfig.FlagsPath = dir_ / "flags/";
    State().baseCachePath = dir_ / "uu_base.ndx";
    State().decodedCachePath = dir_ / "decoded.ndx";
    ViewerSetup = TViewerSetup();
    for (int i = 0; i < 2; ++i) {
      TIndexRecord r("FILE" + std::to_string(i) + ".ZIP", "000" + std::to_string(i) + ".J00", i);
      r.Area = "R50.FILES";
      r.TotalSections = 1;
      r.AddSection("S", 1, true, 0, 0, 2048);
      r.IsComplete();
      const std::string path = dir_ / ("base/" + r.IndexName);
      platform::BufStream s(path, platform::OpenMode::kCreate);
      r.Store(s);
      ASSERT_TRUE(s.Close());
      env_.SetFileTime(path, platform::PackDosTime({2026, 12, 28, 10, 0, 0}));
    }
    StartApp();
  }
};

TEST_F(GlimmerTest, MainLoopAsksItsQuestionsShowsTheListAndWritesTheCache) {
  State().setupMissing = true;
  testkit::WriteFile(dir_ / "flags/_SPACE_.VLD", "");
  backend_.Key(kbEnter);  // the misconfiguration box
  backend_.Key(kbEnter);  // erase the out-of-space flag: Yes
  backend_.Key(kbIns);
  backend_.Key(kbAltSpace, kbAltShift);  // the about box, through the Alt row
  backend_.Key(kbEnter);
  backend_.Push(TEvent::Command(cmOK));  // a reload
  backend_.Key(kbAltX, kbAltShift);      // exit, asked first
  backend_.Key(kbEnter);                 // Yes
  RunBaseList(*app_);

  EXPECT_TRUE(backend_.Showed("Program misconfigured. Please check"));
  EXPECT_TRUE(backend_.Showed("Out of space flag detected!"));
  EXPECT_FALSE(testkit::Exists(dir_ / "flags/_SPACE_.VLD"));
  EXPECT_TRUE(backend_.Showed("Base: " + dir_.path() + "base/"));
  EXPECT_TRUE(backend_.Showed(" FILE0.ZIP    R50.FILES                            2k [001/001] Ready (3)"));
  EXPECT_TRUE(backend_.Showed("Selected    1 file(s), total size is       2048 bytes"));
  EXPECT_TRUE(backend_.Showed("* Glimmer *"));
  EXPECT_TRUE(backend_.Showed("Exit viewer, are you sure?"));
  EXPECT_TRUE(backend_.Showed(" Esc Quit  F2 Prms  F3 Peek"));
  // Fast loading is on by default: the base cache holds both records.
  EXPECT_EQ(State().records.size(), 0u);
  TRecordList cached;
  platform::BufStream s(State().baseCachePath, platform::OpenMode::kRead);
  while (auto r = TIndexRecord::Load(s, true)) cached.push_back(std::move(r));
  EXPECT_EQ(cached.size(), 2u);
  EXPECT_TRUE(backend_.script.empty());
}

TEST_F(GlimmerTest, OutOfSpaceFlagInTheCurrentDirectoryIsAskedAboutOnEveryLoad) {
  const std::string cwd = env_.CurrentDir();
  ASSERT_EQ(env_.ChangeDir(dir_.path()), platform::kDosOk);
  testkit::WriteFile(dir_ / "_space_.vld", "");
  backend_.Key(kbEnter);                 // Yes: the erase goes to the flags directory
  backend_.Push(TEvent::Command(cmOK));  // a reload
  backend_.Key(kbEnter);                 // asked again
  backend_.Key(kbEsc);
  backend_.Key(kbEnter);
  RunBaseList(*app_);
  env_.ChangeDir(cwd);
  // Each time the box comes up counts once.
  int asked = 0;
  bool shown = false;
  for (size_t frame = 0; frame + 25 <= backend_.history.size(); frame += 25) {
    bool now = false;
    for (size_t y = 0; y < 25; ++y)
      now = now || backend_.history[frame + y].find("Out of space flag detected!") != std::string::npos;
    asked += now && !shown;
    shown = now;
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(testkit::Exists(dir_ / "_space_.vld"));
  EXPECT_TRUE(backend_.script.empty());
}

TEST_F(GlimmerTest, NoToTheExitQuestionStays) {
  backend_.Key(kbEsc);
  backend_.Key(kbTab);  // to No
  backend_.Key(kbEnter);
  backend_.Key(kbTab);  // the list is still there: comment mode 2
  backend_.Key(kbEsc);
  backend_.Key(kbEnter);  // Yes
  RunBaseList(*app_);
  EXPECT_TRUE(backend_.Showed("[ ][Mode2]"));
  EXPECT_TRUE(backend_.script.empty());
}

TEST_F(GlimmerTest, SubListsAndAnExitWithoutConfirmationCloseAtOnce) {
  for (int depth : {1, 0}) {
    SCOPED_TRACE(depth);
    State().subListDepth = depth;
    ViewerSetup.Confirmations = depth ? 7 : 6;
    backend_.Key(kbEsc);
    RunBaseList(*app_);
    EXPECT_FALSE(backend_.Showed("Exit viewer, are you sure?"));
    EXPECT_TRUE(backend_.script.empty());
  }
  State().subListDepth = 0;
}

TEST_F(GlimmerTest, TheViewItemFillsTheLastColumnsOfAnEightyColumnLine) {
  const std::string row =
      " Esc Quit  F2 Prms  F3 Peek  F4 Sect  F6 Dec  F7 Search  F8 Del  F9 Stp  \x11\xD9 View";
  ASSERT_EQ(row.size(), 80u);
  testkit::WriteFile(dir_ / "base/S", "the first section\r\n");
  backend_.Click(79, 24);  // its last column: the view command
  backend_.Key(kbEsc);     // the file viewer
  backend_.Key(kbEsc);
  backend_.Key(kbEnter);   // exit: Yes
  RunBaseList(*app_);
  EXPECT_NE(std::find(backend_.history.begin(), backend_.history.end(), row), backend_.history.end());
  EXPECT_TRUE(backend_.Showed("the first section"));
  EXPECT_TRUE(backend_.script.empty());
}

TEST_F(GlimmerTest, TopLineBannersDecoderWarningAndAboutByDoubleClick) {
  ViewerConfig.DecoderName.clear();
  State().configuredDecoder = "uudeview";
  backend_.Key(kbEnter);        // the warning
  backend_.Click(5, 0, true);   // a double click on the top line
  backend_.Key(kbEnter);        // the about box
  backend_.Key(kbEsc);
  backend_.Key(kbEnter);        // exit: Yes
  app_->RunInteractive();
  EXPECT_TRUE(backend_.Showed("External decoder not found:"));
  EXPECT_TRUE(backend_.Showed("uudeview"));
  EXPECT_TRUE(backend_.Showed("* Glimmer *"));
  EXPECT_TRUE(backend_.Showed("VELDRIM/DPMI v1.5"));
  EXPECT_TRUE(backend_.script.empty());

  // The title across the line, the notice over its last 28 columns.
  const std::string top = backend_.Row(0);
  EXPECT_EQ(top.substr(0, 20), " * Glimmer/DPMI v1.5");
  std::string notice = kMakerNotice;
  notice.resize(28, ' ');
  EXPECT_EQ(top.substr(52), notice);
  const std::vector<uint8_t> attrs = backend_.shown.RowAttrs(0);
  ASSERT_EQ(attrs.size(), 80u);
  for (int x = 0; x < 80; ++x) EXPECT_EQ(attrs[x], x < 52 ? 0x74 : 0x75) << x;
}

TEST_F(GlimmerTest, StatusLineRowsByHelpContext) {
  std::vector<TStatusDef> defs = ViewerStatusDefs();
  auto rowOf = [&](uint16_t ctx) -> const TStatusDef* {
    for (const TStatusDef& d : defs)
      if (ctx >= d.min && ctx <= d.max) return &d;
    return nullptr;
  };
  ASSERT_NE(rowOf(30000), nullptr);
  EXPECT_EQ(rowOf(30000)->items[3].text, "~F2~ Show uue");
  EXPECT_EQ(rowOf(hcViewerShown)->items[3].text, "~F2~ Hide uue");
  EXPECT_EQ(rowOf(hcBaseListAlt)->items.back().command, cmClose);
  EXPECT_EQ(rowOf(1000), nullptr);
  EXPECT_EQ(GlimmerErrorText(204, 0x1234), "Glimmer error: Runtime error 204 at 00001234");
}

}  // namespace
