/*
 * Lets the user pick a viewer program from the extension table and turns a parameter template into
 * arguments for one file. SelectViewer shows the programs in a sorted list without repeats and
 * hands back the chosen program and its template. ViewerCommandArgs splits such a template into
 * words and has ExpandViewerMacros fill in each one. The last pick is kept in ViewerSetup as a
 * position in the sorted list, not in the table.
 */
#include "viewer/viewer_choice.h"

#include <algorithm>

#include "common/strings.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/tui/lists.h"
#include "platform/tui/program.h"
#include "viewer/commands.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

using namespace tui;

namespace {

// The table's viewers, each program once with the first line naming it.
std::vector<const TViewerExtItem*> ViewerChoices() {
  std::vector<const TViewerExtItem*> items;
  for (const auto& item : ViewerExtTable) {
    // The vector stays sorted by Viewer, so the insertion point also shows whether the program is
    // already there. A later line naming it is dropped, and with it that line's parameters.
    auto at = std::lower_bound(items.begin(), items.end(), item->Viewer,
                               [](const TViewerExtItem* a, const std::string& v) { return a->Viewer < v; });
    if (at != items.end() && (*at)->Viewer == item->Viewer) continue;
    items.insert(at, item.get());
  }
  return items;
}

class TViewerSelectList : public TListBox {
 public:
  TViewerSelectList(const TRect& bounds, TScrollBar* bar) : TListBox(bounds, 1, bar) {}
  void HandleEvent(TEvent& event) override {
    if ((event.what == evKeyDown && event.keyDown.keyCode == kbEnter) ||
        (event.what == evMouseDown && event.mouse.doubleClick)) {
      // Enter or a double click posts the OK command, which ends the dialog as accepted; the list
      // box still gets the event afterwards.
      PutEvent(TEvent::Command(cmOK));
    }
    TListBox::HandleEvent(event);
  }
};

}  // namespace

void SelectViewer(const std::string& fileName, std::string* viewer, std::string* params) {
  viewer->clear();
  params->clear();
  const std::vector<const TViewerExtItem*> items = ViewerChoices();
  if (items.empty() || !Application) return;
  TRect r(0, 0, 70, 15);
  auto* dialog = new TDialog(r, "Select viewer for '" + fileName + "'");
  dialog->options |= ofCentered;
  dialog->helpCtx = hcOkCancel;
  auto* bar = new TScrollBar(TRect(68, 1, 69, 14), true);
  dialog->Insert(bar);
  auto* list = new TViewerSelectList(TRect(1, 1, 68, 14), bar);
  std::vector<std::string> texts;
  for (const TViewerExtItem* item : items)
    texts.push_back(platform::Format("%-3s  %-s", {item->Ext, item->Viewer}));
  dialog->Insert(list);
  // A remembered position may no longer fit after the table changed: with two items, a LastViewer
  // of 5 falls back to row 0.
  TListBoxRec rec{&texts, static_cast<uint16_t>(ViewerSetup.LastViewer >= 0 &&
                                                        ViewerSetup.LastViewer < static_cast<int32_t>(items.size())
                                                    ? ViewerSetup.LastViewer
                                                    : 0)};
  list->Select();
  if (Application->ExecuteDialog(dialog, &rec) == cmOK && rec.selection < items.size()) {
    *viewer = items[rec.selection]->Viewer;
    *params = items[rec.selection]->Params;
    ViewerSetup.LastViewer = rec.selection;
  }
}

std::string ExpandViewerMacros(const std::string& tmpl, const std::string& fileName) {
  const std::string t = tmpl.empty() ? "!.!" : tmpl;
  const std::string dir = DirPart(fileName);
  std::string name = FileNamePart(fileName);
  size_t dot = 0;
  if (FindExtension(name, &dot)) name.resize(dot);
  std::string out;
  for (size_t i = 0; i < t.size();) {
    // Longer macros are tested before the single "!", which would otherwise swallow their first
    // character. "!!!:" is read as "!!" and then "!:", so for /t/dir/X.ZIP it gives "!/t".
    if (t.compare(i, 3, "!.!") == 0) {
      out += fileName;
      i += 3;
    } else if (t.compare(i, 2, "!\\") == 0) {
      out += dir;
      i += 2;
    } else if (t.compare(i, 2, "!!") == 0) {
      out += '!';
      i += 2;
    } else if (t.compare(i, 2, "!:") == 0) {
      out += dir.substr(0, 2);
      i += 2;
    } else if (t[i] == '!') {
      out += name;
      i += 1;
    } else {
      out += t[i++];
    }
  }
  return out;
}

std::vector<std::string> ViewerCommandArgs(const std::string& tmpl, const std::string& fileName) {
  // Splitting comes before expansion, so blanks or quotes in the file name are never seen by the
  // splitter.
  std::vector<std::string> words = platform::SplitCommandLine(tmpl);
  if (words.empty()) words.push_back("!.!");
  std::vector<std::string> args;
  for (const std::string& w : words) args.push_back(ExpandViewerMacros(w, fileName));
  return args;
}
