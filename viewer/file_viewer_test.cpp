#include "viewer/file_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"
#include "tests/testkit/testkit.h"
#include "viewer/busy_cursor.h"
#include "viewer/commands.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

TEST(FileViewerTest, UuLines) {
  struct Case {
    std::string line;
    bool uu;
  } cases[] = {
      {"M" + std::string(60, 'x'), true},
      {"begin 644 a.zip", false},  // 15 characters would need code 42
      {"*" + std::string(14, 'x'), true},
      {"", false},
      {"M" + std::string(59, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUuLine(c.line), c.uu) << c.line;
}

TEST(FileViewerTest, LineAttributes) {
  struct Case {
    std::string line;
    bool blinking;
    uint8_t attr;
  } cases[] = {
      {"plain text", false, 0x07},
      {">quoted", false, 0x0E},
      {"123456789>", false, 0x0E},
      {"1234567890>", false, 0x07},
      {"--- tear", false, 0x0C},
      {"---tear", false, 0x07},
      {" * Origin: here", false, 0x0F},
      {"* note", false, 0x0B},
      {"\xFE mark", false, 0x05},
      {"\x01MSGID: x", false, 0x02},
      {"section 1 >of 3", false, 0x0C},  // the later test wins
      {"section 1 of 3", true, 0x8C},
      {"filetime 1", false, 0x0D},
      {"comment x", false, 0x0D},
      {"sum -r/size 1", true, 0x8C},
      {"{$R+}", false, 0x89},
  };
  for (const Case& c : cases) EXPECT_EQ(LineAttribute(c.line, c.blinking), c.attr) << c.line;
}

class FileViewerScreenTest : public ::testing::Test {
 protected:
  FileViewerScreenTest() { testkit::ResetProgramState(); }
  ~FileViewerScreenTest() override { testkit::ResetProgramState(); }
  TViewerWindow* Open(const std::string& text, const std::string& highlight = "") {
    testkit::WriteFile(dir_ / "s.uue", text);
    auto* w = new TViewerWindow(DeskTop->GetExtent(), dir_ / "s.uue");
    w->Scroller->Highlight = highlight;
    DeskTop->Insert(w);
    return w;
  }
  // Text and attributes of scroller row y.
  std::string Row(TFileScroller* s, int y, int n) {
    TPoint g = s->MakeGlobal({0, y});
    return p_.Row(g.y).substr(static_cast<size_t>(g.x), static_cast<size_t>(n));
  }
  uint8_t Attr(TFileScroller* s, int x, int y) {
    TPoint g = s->MakeGlobal({x, y});
    return p_.AttrAt(g.x, g.y);
  }
  testkit::TempDir dir_;
  TestProgram p_;
};

TEST_F(FileViewerScreenTest, RowsAndLimits) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
  TViewerWindow* w = Open(text);
  EXPECT_EQ(w->title, dir_ / "s.uue");
  EXPECT_EQ(w->Scroller->FileName, dir_ / "s.uue");
  EXPECT_EQ(w->Scroller->Lines.size(), 301u);
  EXPECT_TRUE(w->Scroller->Lines.back().empty());
  EXPECT_EQ(w->Scroller->limit.y, 301);
  EXPECT_EQ(Row(w->Scroller, 0, 6), "line 0");
  DeskTop->Remove(w);
  delete w;
  w = Open(std::string(300, 'a') + "\r\n");
  EXPECT_EQ(w->Scroller->Lines[0].size(), 255u);
  EXPECT_EQ(w->Scroller->limit.x, 255);
  DeskTop->Remove(w);
  delete w;
}

TEST_F(FileViewerScreenTest, HideUueReloadsFromTheTop) {
  std::string uu = "M" + std::string(60, '!');
  std::string text = "section 1 of 1\r\nbegin 644 a\r\n";
  for (int i = 0; i < 40; ++i) text += uu + "\r\n";
  text += "end\r\n";
  TViewerWindow* w = Open(text);
  TFileScroller* s = w->Scroller;
  EXPECT_EQ(s->Lines.size(), 44u);
  s->ScrollTo(0, 20);
  TEvent e;
  e.what = evCommand;
  e.message.command = cmHideUue;
  s->HandleEvent(e);
  EXPECT_EQ(s->Lines.size(), 4u);
  EXPECT_EQ(s->delta.y, 0);
  EXPECT_EQ(w->helpCtx, hcViewerHidden);
  EXPECT_EQ(Row(s, 2, 3), "end");
  e.what = evCommand;
  e.message.command = cmHideUue;
  s->HandleEvent(e);
  EXPECT_EQ(s->Lines.size(), 44u);
  EXPECT_EQ(w->helpCtx, hcViewerShown);
  DeskTop->Remove(w);
  delete w;
}

TEST_F(FileViewerScreenTest, SearchHighlightScrolledRight) {
  ViewerSetup.DisplayOptions = kDisplayMsgHighlight;
  TViewerWindow* w = Open("xabcabcyy" + std::string(100, 'z') + "\r\n", "ABC");  // at columns 1..3 and 4..6 (0-based)
  TFileScroller* s = w->Scroller;
  EXPECT_EQ(Row(s, 0, 9), "xABCABCyy");
  EXPECT_EQ(Attr(s, 0, 0), 0x07);
  EXPECT_EQ(Attr(s, 1, 0), 0x2E);
  EXPECT_EQ(Attr(s, 6, 0), 0x2E);
  EXPECT_EQ(Attr(s, 7, 0), 0x07);
  s->ScrollTo(3, 0);
  s->DrawView();
  EXPECT_EQ(Row(s, 0, 6), "CABCyy");
  EXPECT_EQ(Attr(s, 0, 0), 0x2E);
  EXPECT_EQ(Attr(s, 3, 0), 0x2E);
  EXPECT_EQ(Attr(s, 4, 0), 0x07);
  DeskTop->Remove(w);
  delete w;
}

TEST_F(FileViewerScreenTest, GivenLinesIgnoreHideAndMissingFileOnlyCancels) {
  p_.backend.Key(kbF2);
  p_.backend.Key(kbEsc);
  EXPECT_EQ(ViewLines({"description", "M" + std::string(60, 'x')}, ""), cmCancel);
  // Cannot open: the box, then the empty window that only Esc ends.
  p_.backend.Key(kbEnter);  // the error box
  p_.backend.Key(kbEnter);  // refused: the file failed to open
  p_.backend.Key(kbEsc);
  EXPECT_EQ(ViewFile(dir_ / "none.uue", ""), cmCancel);
  bool boxShown = false;
  for (const std::string& row : p_.backend.history)
    boxShown = boxShown || row.find("Cannot open file") != std::string::npos;
  EXPECT_TRUE(boxShown);
}

TEST_F(FileViewerScreenTest, RoundTripThroughAStream) {
  TViewerWindow* w = Open("one\r\ntwo\r\n");
  w->Scroller->ScrollTo(0, 1);
  std::string path = dir_ / "view.stm";
  {
    platform::BufStream out(path, platform::OpenMode::kCreate, 512);
    w->Scroller->Store(out);
    out.Close();
  }
  platform::BufStream in(path, platform::OpenMode::kRead, 512);
  std::unique_ptr<TFileScroller> back(TFileScroller::Load(in));
  EXPECT_EQ(back->GetBounds(), w->Scroller->GetBounds());
  EXPECT_EQ(back->FileName, dir_ / "s.uue");
  EXPECT_EQ(back->Lines.size(), 3u);
  DeskTop->Remove(w);
  delete w;
}

TEST_F(FileViewerScreenTest, OutsideProgramsTakeThePathAloneAndGiveTheScreenBack) {
  // The program notes its arguments, then sends Ctrl-C's signal to its
  // parent, as a terminal does to the whole foreground group.
  const std::string script = dir_ / "viewer.sh";
  testkit::WriteFile(script, "#!/bin/sh\necho \"$#:$1\" > " + (dir_ / "args.txt") + "\nkill -INT $PPID\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ViewerSetup.MsgViewer = script;
  ViewerSetup.Editor = dir_ / "no-such-editor";
  StartMouse(true);
  const int starts = ViewerMouse().starts;
  const std::string path = dir_ / "a file.uue";
  TTextScreenCopy screen;
  RunExternalViewer(screen, path);
  EXPECT_EQ(testkit::ReadFile(dir_ / "args.txt"), "1:" + path + "\n");
  EXPECT_TRUE(ViewerMouse().running);
  EXPECT_TRUE(ViewerMouse().graphicPointer);
  EXPECT_EQ(ViewerMouse().starts, starts + 1);
  // Not found: nothing happens, the mouse is left alone.
  RunExternalEditor(screen, path);
  EXPECT_EQ(ViewerMouse().starts, starts + 1);
  StopMouse();
}

}  // namespace
