// What the viewer shows while it works: every long operation puts up its
// wait box, progress window or bottom-row message, the hourglass where it
// is asked for, and takes them all away again.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/format.h"
#include "platform/tui/backend.h"
#include "viewer/base_list.h"
#include "viewer/base_loading.h"
#include "viewer/busy_cursor.h"
#include "viewer/change_commands.h"
#include "viewer/commands.h"
#include "viewer/file_viewer.h"
#include "viewer/look_commands.h"
#include "viewer/peek.h"
#include "viewer/viewer_app_test_fixture.h"

namespace {

using namespace tui;
namespace fs = std::filesystem;

// Every flush with the whole screen as text and whether the hourglass was on.
class TBusyWatchBackend : public TMemoryBackend {
 public:
  // The hourglass is sampled at the moment of the flush, so a frame tells whether it was on while
  // that text stood on the screen. Rows are joined with a newline, so a searched text has to fit
  // within one row.
  void Flush(const TScreenBuffer& screen, TPoint cursor, bool cursorVisible) override {
    TMemoryBackend::Flush(screen, cursor, cursorVisible);
    std::string text;
    for (int y = 0; y < screen.Height(); ++y) text += screen.RowText(y) + "\n";
    frames.push_back({text, BusyCursorShown()});
  }
  struct Frame {
    std::string text;
    bool busy;
  };
  std::vector<Frame> frames;
};

class LongOperationsTest : public TViewerAppFixture<testkit::CaptureEnv, TBusyWatchBackend> {
 protected:
  // Runs once for the whole test, not once per case: what one case changes in ViewerSetup stays
  // for the cases after it. The paths and the setup are in place before the application starts.
  void SetUp() override {
    BeginViewerTest();
    for (const char* d : {"base", "temp", "prog"}) fs::create_directory(dir_ / d);
    ViewerConfig.UuePath = dir_ / "base/";
    ViewerConfig.TempPath = dir_ / "temp/";
    ViewerConfig.DescriptionDir.clear();
    State().baseCachePath = dir_ / "prog/uu_base.ndx";
    State().decodedCachePath = dir_ / "prog/decoded.ndx";
    ViewerSetup = TViewerSetup();
    ViewerSetup.Filter = 0xFF;
    StartApp();
  }
  // Two posts of A.ZIP, each an index file of two sections on disk.
  void MakeBase() {
    for (int group = 1; group <= 2; ++group) {
      // Group 1 gives the prefix 0001, hence the index 0001.J00 and the sections 0001_1.UUE and
      // 0001_2.UUE. The table of cases names some of these files literally.
      const std::string prefix = platform::Format("%04x", {group});
      // Both records carry the same file name, so a dupe search by name alone finds them both.
      TIndexRecord r("A.ZIP", prefix + ".J00", group);
      r.TotalSections = 2;
      for (int n = 1; n <= 2; ++n) {
        const std::string name = prefix + "_" + std::to_string(n) + ".UUE";
        r.AddSection(name, static_cast<uint16_t>(n), n == 2, 0, 0, 10);
        testkit::WriteFile(dir_ / ("base/" + name), "section " + std::to_string(n) + "\r\n");
      }
      r.IsComplete();
      platform::BufStream s(dir_ / ("base/" + r.IndexName), platform::OpenMode::kCreate);
      r.Store(s);
      ASSERT_TRUE(s.Close());
    }
    ViewerSetup.Options &= ~kOptFastIndexLoading;
    LoadBase(State());
    ASSERT_EQ(State().records.size(), 2u);
  }
  // Puts a list window over the state's records on the desktop. The view holds plain pointers to
  // them, so the window has to be closed before the records are cleared.
  TBaseListBox* Window() {
    window_ = new TBaseListDialog(State(), "Base");
    auto* view = new TBaseCollection(false);
    view->Duplicates = true;
    view->Filter = 0xFF;
    InsertAll(*view, State().records);
    TBaseListRec rec{view, 0};
    window_->SetData(&rec);
    DeskTop->Insert(window_);
    return window_->listBox;
  }
  // Does nothing when no window is open, which the two loading cases rely on.
  void CloseList() {
    if (window_) DeskTop->Destroy(window_);
    window_ = nullptr;
  }
  TBaseListDialog* window_ = nullptr;
};

TEST_F(LongOperationsTest, EachShowsItsWindowAndTheHourglassWhereAsked) {
  // The bar is 34 cells wide. With two items it stands at 16 filled and 18 open cells after the
  // first and is full after the second, so finding both texts in order proves that it moved.
  const std::string half = std::string(16, '\xDB') + std::string(18, '\xB1');  // 1 of 2
  const std::string whole(34, '\xDB');
  struct Case {
    const char* what;
    std::vector<std::string> shows;  // each in some frame, in this order
    bool busy;                       // the hourglass on in every frame showing shows[0]
    std::function<void(TBaseListBox*)> run;
    bool list = true;  // run over a list window (loading frees what a list shows)
  };
  const std::vector<Case> cases = {
      // Both files come within 50 ms: the bottom row names the last one.
      {"slow loading", {"Loading uue indexes...", " Wait ", " 0002.J00"}, true,
       [&](TBaseListBox*) {
         TScreenLoadingUi ui(*app_);
         LoadIndexFiles(State(), &ui);
       },
       false},
      {"fast loading", {"Loading and updating indexes...", " Wait "}, false,
       [&](TBaseListBox*) {
         TScreenLoadingUi ui(*app_);
         LoadWithCaches(State(), &ui);
       },
       false},
      {"search files", {"Searching...", half, whole, "Search: '*.ZIP' at '*'"}, false,
       [&](TBaseListBox* box) {
         // Keys are queued before the call because the window it opens is modal and reads them
         // while the call is still running. The same holds for the other cases below.
         backend_.Key(kbEsc);  // the sub-list
         SearchFiles(box, "*.ZIP", "*", "", 0);
       }},
      {"search dupes", {"Searching dupes...", "Dupes:"}, false,
       [&](TBaseListBox* box) {
         // Bit 0x01 compares file names alone, which both A.ZIP records pass.
         ViewerSetup.DupeCriteria = 1;
         backend_.Key(kbEnter);  // the dialog with FileName checked
         backend_.Key(kbEsc);    // the sub-list
         SearchDupes(box);
       }},
      {"sections", {"Searching absent sections...", " Wait... ", "No dupes"}, false,
       [&](TBaseListBox* box) {
         backend_.Key(kbEsc);  // the sections window
         ShowSections(box);
       }},
      {"file viewer", {"Loading file: " + ViewerConfig.UuePath + "0001_1.UUE"}, true,
       [&](TBaseListBox*) {
         backend_.Key(kbEsc);
         ViewFile(ViewerConfig.UuePath + "0001_1.UUE", "");
       }},
      {"peek decoding", {"Decoding...", half, whole}, true,
       [&](TBaseListBox* box) {
         // Nothing in the loop sets this back, so it also holds for the cases that follow.
         ViewerSetup.Confirmations = 0;  // no question after a failed decoding
         ViewerSetup.MsgViewer = Script("view.sh", "true\n");
         PeekItem(box->State(), box->FocusedRecord());
       }},
      {"merging for peek", {"Merging sections...", half, whole}, false,
       [&](TBaseListBox* box) { MergeSectionsForPeek(*box->FocusedRecord()); }},
      {"freezing with erasing", {"Erasing " + ViewerConfig.UuePath}, true,
       [&](TBaseListBox* box) {
         backend_.Type("Y");  // freeze
         backend_.Type("Y");  // and erase the sections
         FreezeCmd(box);
       }},
      {"reloading", {"Updating information..."}, false,
       [&](TBaseListBox* box) {
         // The reload works on selected records, and a freshly loaded base is not relied on to
         // have one.
         box->FocusedRecord()->Selected = 1;
         ReloadSelected(box);
         RebuildBaseView(window_);
       }},
      {"deleting", {"Erasing, please wait...", " Info "}, true,
       [&](TBaseListBox* box) {
         box->FocusedRecord()->Selected = 1;
         DeleteSelected(box);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The base is built anew for each case, since some cases erase section files or delete
    // records.
    MakeBase();
    TBaseListBox* box = c.list ? Window() : nullptr;
    // Counted after the list window is in, so that a difference later means a view the operation
    // left behind.
    const size_t desktopViews = DeskTop->Subviews().size();
    const size_t appViews = app_->Subviews().size();
    // Drops the frames of the setting up and of earlier cases, which could otherwise satisfy the
    // search below.
    backend_.frames.clear();
    try {
      c.run(box);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "waits for a key";
    }
    // A key left over means that a dialog the case expected never asked for it; the catch above
    // covers the opposite, a dialog nobody expected.
    EXPECT_TRUE(backend_.script.empty());

    size_t from = 0;
    for (const std::string& text : c.shows) {
      // The search starts at the frame of the previous match, not after it, so a box's title and
      // its text may be found in the same frame while the order is still kept.
      auto at = std::find_if(backend_.frames.begin() + static_cast<long>(from), backend_.frames.end(),
                             [&](const auto& f) { return f.text.find(text) != std::string::npos; });
      if (at == backend_.frames.end()) {
        ADD_FAILURE() << "never shown: " << text;
        break;
      }
      from = static_cast<size_t>(at - backend_.frames.begin());
    }
    // Cases with busy false make no claim about the hourglass during the operation.
    if (c.busy) {
      for (const auto& f : backend_.frames) {
        if (f.text.find(c.shows[0]) != std::string::npos) {
          EXPECT_TRUE(f.busy) << f.text;
        }
      }
    }
    // Everything is taken away again.
    EXPECT_FALSE(BusyCursorShown());
    EXPECT_EQ(DeskTop->Subviews().size(), desktopViews);
    EXPECT_EQ(app_->Subviews().size(), appViews);
    // Forces one more frame, so that the last one shows the screen after the operation and not its
    // final step.
    app_->Redraw();
    app_->Flush();
    EXPECT_EQ(backend_.frames.back().text.find(c.shows[0]), std::string::npos);
    // The window goes first: its list still points to the records freed on the next line.
    CloseList();
    State().records.clear();
  }
}

}  // namespace
