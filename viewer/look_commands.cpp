/*
 * Carries out the list commands that look into the base, with HandleLookCommand as the dispatcher
 * that picks a function by command number. The searches and the area choice gather plain pointers
 * to records, put them into a collection from NewView and show it through RunSubList in a modal
 * window, while the state goes on owning the records. Sorting, filters and options live in the
 * global ViewerSetup, which NewView reads at the moment of the call. SearchDupes and SelectArea
 * therefore change it for a while and put it back before they end. The text searched for travels
 * in the state's searchHighlight to ViewItem, which hands it to the file viewer.
 */
#include "viewer/look_commands.h"

#include <memory>

#include "base/queue_file.h"
#include "common/masks.h"
#include "common/strings.h"
#include "platform/stream.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "viewer/base_loading.h"
#include "viewer/busy_cursor.h"
#include "viewer/commands.h"
#include "viewer/file_viewer.h"
#include "viewer/repost_request.h"
#include "viewer/sections_window.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

// Copies the display settings as they are now, so a caller that wants another order sets
// ViewerSetup first. Callers that must not lose records to the filters open Filter and AgeFilter
// on the result before they insert anything.
std::unique_ptr<TBaseCollection> NewView(bool duplicates) {
  auto list = std::make_unique<TBaseCollection>(false);
  list->Duplicates = duplicates;
  list->SortBy = ViewerSetup.SortBy;
  list->Filter = ViewerSetup.Filter;
  list->Direction = ViewerSetup.Direction;
  list->AgeFilter = ViewerSetup.AgeFilter != 0;
  list->AgeLimit = ViewerSetup.AgeDays;
  return list;
}

// A sub-list window over found records, of the kind of the box's window;
// its list box takes the collection and frees it (the records stay in the
// state's list).
void RunSubList(TBaseListBox* box, std::unique_ptr<TBaseCollection> list,
                const std::string& title) {
  // Without a window the function ends here and the unique_ptr still frees the collection; it is
  // released only once a dialog is there to take it.
  TBaseListWindow* window = WindowOf(box);
  if (!window) return;
  TViewerState& state = box->State();
  // Raised before the window is created and lowered after it closes, so code running inside the
  // sub-list can tell that it is in one. The two steps must stay paired.
  ++state.subListDepth;
  TBaseListWindow* dialog = window->NewSubList(title);
  TBaseListRec rec{list.release(), 0};
  Application->ExecuteDialog(dialog, &rec);
  --state.subListDepth;
}

// Shows the records of a collection by their area text alone. It borrows the collection and never
// frees it: SelectArea owns it and keeps it alive until the dialog has ended.
class TAreaListBox : public TListViewer {
 public:
  TAreaListBox(const TRect& bounds, TScrollBar* bar) : TListViewer(bounds, 2, nullptr, bar) {}
  std::string GetText(int item, int maxLen) override {
    // A missing list or an item outside it gives an empty text, so rows past the last area stay
    // blank.
    if (!list || item < 0 || item >= static_cast<int>(list->Count())) return "";
    std::string s = list->At(static_cast<size_t>(item))->Area;
    return s.size() > static_cast<size_t>(maxLen) ? s.substr(0, static_cast<size_t>(maxLen)) : s;
  }
  size_t DataSize() override { return sizeof(TBaseListRec); }
  void SetData(const void* rec) override {
    const auto* r = static_cast<const TBaseListRec*>(rec);
    list = r->list;
    // The range is set before the focus, since the focused number has a meaning only within the
    // new range.
    SetRange(list ? static_cast<int>(list->Count()) : 0);
    FocusItemNum(r->focused);
  }
  // Hands the focused row back in the same record that SetData read; SelectArea learns the chosen
  // area from it.
  void GetData(void* rec) override {
    auto* r = static_cast<TBaseListRec*>(rec);
    r->list = list;
    r->focused = static_cast<uint16_t>(focused);
  }
  TBaseCollection* list = nullptr;
};

}  // namespace

// Adds to the selection and clears nothing: records marked earlier stay marked even if these masks
// miss them. Names are upper-cased before the comparison, so the file masks have to come in upper
// case, as SelectByMaskCmd passes them.
void SetSelectedByMasks(TBaseListBox* box, const std::string& fileMasks, const std::string& areaMasks) {
  if (TBaseCollection* list = box->List())
    for (TIndexRecord* r : *list) {
      std::string name, ext;
      SplitName(UpperStr(r->FileName), &name, &ext);
      if (MatchMaskList(name, ext, fileMasks) && TextMatchesList(r->Area, areaMasks)) r->Selected = 1;
    }
  UpdateSelection(box);
}

void SelectByMaskCmd(TBaseListBox* box) {
  // A reference into the state, so what was typed is there again the next time. Upper-casing works
  // on copies further down and leaves the typed case alone; an empty area mask, however, is stored
  // as "*".
  TSelectFilesRecord& selectRec = box->State().dialogs.selectFiles;
  if (Application->ExecuteDialog(new TSelectFilesDialog, &selectRec) != cmOK) return;
  if (selectRec.AreaMasks.Get().empty()) selectRec.AreaMasks.Set("*");
  SetSelectedByMasks(box, UpperStr(selectRec.FileMasks.Get()),
                     UpperStr(selectRec.AreaMasks.Get()));
}

// The dialog edits a copy, so cancelling leaves ViewerSetup as it was. The initializer fills the
// record by position and has to follow the order of its fields. The redraw and the message to the
// panes happen after a cancel too.
void DisplayParamsCmd(TBaseListBox* box) {
  TDisplayParamsRecord rec{ViewerSetup.SortBy,    ViewerSetup.Filter,
                           static_cast<uint16_t>(ViewerSetup.DisplayOptions),
                           ViewerSetup.CmtMode,   ViewerSetup.Direction,
                           ViewerSetup.AgeFilter, ViewerSetup.AgeDays};
  if (Application->ExecuteDialog(new TDisplayParamsDialog, &rec) == cmOK) {
    ViewerSetup.SortBy = static_cast<uint8_t>(rec.SortBy);
    ViewerSetup.Filter = static_cast<uint8_t>(rec.Filter);
    ViewerSetup.DisplayOptions = rec.DisplayOptions;
    ViewerSetup.CmtMode = static_cast<uint8_t>(rec.CmtMode);
    ViewerSetup.Direction = static_cast<uint8_t>(rec.Direction);
    ViewerSetup.AgeFilter = static_cast<uint8_t>(rec.AgeFilter);
    ViewerSetup.AgeDays = rec.AgeDays;
    if (TBaseListWindow* w = WindowOf(box)) RebuildBaseView(w);
  }
  Application->Redraw();
  if (box->owner) Message(box->owner, evBroadcast, cmUpdatePanes, nullptr);
}

// Fills a record from the setup, and returns on anything but OK before a single setting is written
// back.
void OptionsCmd(TBaseListBox* box) {
  TOptionsRecord rec;
  rec.Options = static_cast<uint16_t>(ViewerSetup.Options);
  rec.DecodeProgram.Set(ViewerSetup.DecodeProgram);
  rec.RepairTool.Set(ViewerSetup.RepairTool);
  rec.MsgViewer.Set(ViewerSetup.MsgViewer);
  rec.Editor.Set(ViewerSetup.Editor);
  rec.ExtFile.Set(ViewerSetup.ExtFile);
  rec.Confirmations = static_cast<uint16_t>(ViewerSetup.Confirmations);
  if (Application->ExecuteDialog(new TOptionsDialog, &rec) != cmOK) return;
  // Only the thirteen options of the dialog: bits a later version might
  // use stay clear.
  ViewerSetup.Options = rec.Options & 0x1FFF;
  ViewerSetup.DecodeProgram = rec.DecodeProgram.Get();
  ViewerSetup.RepairTool = rec.RepairTool.Get();
  ViewerSetup.MsgViewer = rec.MsgViewer.Get();
  ViewerSetup.Editor = rec.Editor.Get();
  ViewerSetup.ExtFile = rec.ExtFile.Get();
  ViewerSetup.Confirmations = rec.Confirmations;
  // The state keeps its own copy of this option, which has to follow each change made here.
  box->State().checkLostLinks = (ViewerSetup.Options & kOptCheckLostLinks) != 0;
  // The mouse is restarted after each OK, even with the pointer option unchanged, as the kind of
  // pointer is given at the start.
  StopMouse();
  StartMouse((ViewerSetup.Options & kOptGraphicMouse) != 0);
  box->DrawView();
  LoadViewerExtensions();
  if (box->owner) Message(box->owner, evBroadcast, cmUpdatePanes, nullptr);
}

void SearchFilesCmd(TBaseListBox* box) {
  TSearchFilesRecord& searchRec = box->State().dialogs.searchFiles;
  if (Application->ExecuteDialog(new TSearchFilesDialog, &searchRec) != cmOK) return;
  // The text goes over in upper case because SearchText compares it with upper-cased lines.
  SearchFiles(box, UpperStr(searchRec.FileMasks.Get()),
              UpperStr(searchRec.AreaMasks.Get()), UpperStr(searchRec.Text.Get()),
              searchRec.Range);
}

// Expects the text in upper case. A decoded record is searched in its description, another record
// in the file of section 1 alone; without that section, or if its file can't be opened, there is
// no match. Lines are compared one at a time, so a text running over a line end is not found.
bool SearchText(const std::string& text, TIndexRecord& record) {
  if (auto* d = dynamic_cast<TDecodedRecord*>(&record)) {
    for (const std::string& line : ReadDescriptionLines(*d))
      if (UpperStr(line).find(text) != std::string::npos) return true;
    return false;
  }
  TSectionRecord* first = record.FindSection(1);
  if (!first) return false;
  platform::TextReader in;
  if (in.Open(ViewerConfig.UuePath + first->FileName) != 0) return false;
  std::string line;
  while (in.ReadLine(&line, 255))
    if (UpperStr(line).find(text) != std::string::npos) return true;
  return false;
}

void SearchFiles(TBaseListBox* box, std::string fileMasks, std::string areaMasks, std::string text,
                 int range) {
  // Range 1 searches all records of the base, any other value the records of the current list;
  // with no list the source stays empty and the search ends in the "not found" box.
  std::vector<TIndexRecord*> source;
  if (range == 1) {
    for (const auto& r : box->State().records) source.push_back(r.get());
  } else if (box->List()) {
    source.assign(box->List()->begin(), box->List()->end());
  }
  // A text of blanks alone counts as no text, and the records are then chosen by their masks only.
  text = TrimBlanks(text);
  // Completes short masks: "AB*" becomes "AB*.*" here, while "GAME" becomes "GAME*.*" and an empty
  // mask "*.*" two steps down. A mask such as "A.ZIP" passes both steps unchanged. An area without
  // a star is searched anywhere in the tag: "R50" becomes "*R50*".
  if (!fileMasks.empty() && fileMasks.back() == '*' && fileMasks.find('.') == std::string::npos)
    fileMasks += ".*";
  if (fileMasks.find_first_of(".*") == std::string::npos) fileMasks += "*.*";
  if (areaMasks.find('*') == std::string::npos) areaMasks = "*" + areaMasks + "*";
  std::vector<TIndexRecord*> hits;
  auto* progress = new TProgressWindow("Searching...", static_cast<int32_t>(source.size()), kProgressBar);
  for (size_t i = 0; i < source.size(); ++i) {
    // Counts from 1, so the last record fills the bar: two records give 1 of 2, then 2 of 2.
    progress->SetProgress(static_cast<int32_t>(i + 1));
    TIndexRecord* r = source[i];
    std::string name, ext;
    SplitName(UpperStr(r->FileName), &name, &ext);  // the whole name: a cut one loses its extension
    // The masks come first, because the text search may have to open and read a file for each
    // record that gets that far.
    if (MatchMaskList(name, ext, fileMasks) && TextMatchesList(r->Area, areaMasks) &&
        (text.empty() || SearchText(text, *r)))
      hits.push_back(r);
  }
  CloseWindow(progress);
  if (hits.empty()) {
    // The literal is split after \x03 because a hex escape takes in as many hex digits as follow,
    // and the F of "File" is one. The same goes for "At", "Duplicated" and "First" in the other
    // messages.
    MessageBox("\x03" "File with specified parameters is not found!", mfError | mfOKButton);
    return;
  }
  // Every file found shows, also those the list's filter hides.
  auto list = NewView(true);
  list->Filter = 0xFF;
  list->AgeFilter = false;
  for (TIndexRecord* r : hits) list->Insert(r);
  // Set for the life of the sub-list, where ViewItem passes it on to the viewers, and cleared
  // right after, so that the base list shows its files without marks.
  box->State().searchHighlight = text;
  RunSubList(box, std::move(list), "Search: '" + fileMasks + "' at '" + areaMasks + "'");
  box->State().searchHighlight.clear();
  // Records may have been selected in the sub-list, and they are the same objects as in the base
  // list.
  UpdateSelection(box);
  if (TBaseListWindow* w = WindowOf(box)) RebuildBaseView(w);
}

// Asks until at least one criterion is checked, then collects each record that has a partner
// agreeing with it in all checked points. Both partners of a pair are found, as the outer loop
// visits them in turn. The comparison takes up to n times n steps for n records.
void SearchDupes(TBaseListBox* box) {
  uint16_t criteria = 0;
  for (;;) {
    criteria = static_cast<uint16_t>(ViewerSetup.DupeCriteria);
    if (Application->ExecuteDialog(new TSearchDupesDialog, &criteria) != cmOK) return;
    // Replaces the low 16 bits and keeps the high ones: 0x00050001 with the answer 0x0003 becomes
    // 0x00050003. An answer without a criterion is stored too, and the next round starts from it.
    ViewerSetup.DupeCriteria = static_cast<int32_t>((ViewerSetup.DupeCriteria & 0xFFFF0000) | criteria);
    if (criteria & 0x3F) break;
    MessageBox("\x03" "At least one option must be checked!", mfInformation | mfOKButton);
  }
  // From here to the restoring below there must be no early return, or the temporary modes would
  // stay in the setup. The cancel above leaves before anything is changed.
  const uint8_t cmtMode = ViewerSetup.CmtMode, sortBy = ViewerSetup.SortBy;
  ViewerSetup.CmtMode = 3;
  auto* wait = new TWaitBox("", "Searching dupes...");
  std::vector<TIndexRecord*> found;
  if (TBaseCollection* list = box->List()) {
    // Two empty texts do not count as equal, so records without a sender, addressee or area are no
    // dupes on that ground.
    auto same = [](const std::string& a, const std::string& b) { return !a.empty() && a == b; };
    for (TIndexRecord* a : *list)
      for (TIndexRecord* b : *list) {
        if (a == b) continue;
        if ((criteria & 0x01) && a->FileName != b->FileName) continue;
        // Sizes are compared in whole KB: 1024 and 2047 bytes both give 1 and match, 1023 gives 0
        // and does not match 1024.
        if ((criteria & 0x02) && a->TotalBytes / 1024 != b->TotalBytes / 1024) continue;
        if ((criteria & 0x04) && a->Sections.size() != b->Sections.size()) continue;
        if ((criteria & 0x08) && !same(a->MsgFrom, b->MsgFrom)) continue;
        if ((criteria & 0x10) && !same(a->MsgTo, b->MsgTo)) continue;
        if ((criteria & 0x20) && !same(a->Area, b->Area)) continue;
        found.push_back(a);
        break;  // each record once
      }
  }
  CloseWindow(wait);
  // Set before NewView copies it, so that files of the same name stand together in the sub-list.
  ViewerSetup.SortBy = kSortFileName;
  if (found.empty()) {
    MessageBox("\x03" "Duplicated files not found.", mfInformation | mfOKButton);
  } else {
    auto list = NewView(true);
    for (TIndexRecord* r : found) list->Insert(r);
    RunSubList(box, std::move(list), "Dupes:");
    UpdateSelection(box);
  }
  // The modes go back before the base view is rebuilt, which would otherwise take on the order of
  // the dupes list.
  ViewerSetup.SortBy = sortBy;
  ViewerSetup.CmtMode = cmtMode;
  if (TBaseListWindow* w = WindowOf(box)) RebuildBaseView(w);
  if (box->owner) Message(box->owner, evBroadcast, cmUpdatePanes, nullptr);
}

// Builds a collection sorted by area that refuses duplicates, so one record stands for each area,
// and lets the user pick from it. The direction and the order are put back at the end, after the
// sub-list has closed.
void SelectArea(TBaseListBox* box) {
  const uint8_t direction = ViewerSetup.Direction, sortBy = ViewerSetup.SortBy;
  ViewerSetup.Direction = 0;
  ViewerSetup.SortBy = kSortArea;
  auto areas = NewView(false);
  areas->Filter = 0xFF;
  areas->AgeFilter = false;
  if (box->List())
    for (TIndexRecord* r : *box->List()) areas->Insert(r);
  auto* dialog = new TDialog(DeskTop->GetExtent(), "Select area:");
  dialog->options |= ofCentered;
  dialog->kind = WindowKind::kBlue;
  dialog->helpCtx = hcOkCancel;
  TRect inside = dialog->InteriorBounds();
  // The bar takes the one column just right of the interior and leaves the whole interior to the
  // list.
  auto* bar = new TScrollBar(TRect(inside.b.x, inside.a.y, inside.b.x + 1, inside.b.y), true);
  dialog->Insert(bar);
  dialog->Insert(new TAreaListBox(inside, bar));
  uint16_t& areaFocus = box->State().dialogs.areaFocus;
  // The row remembered from last time may lie past the end of a shorter list: 5 with three areas
  // becomes 2. With no areas it is left alone.
  if (areas->Count() && areaFocus >= areas->Count()) areaFocus = static_cast<uint16_t>(areas->Count() - 1);
  TBaseListRec rec{areas.get(), areaFocus};
  // The range check covers OK on an empty list. It also guards the loop below: without a list in
  // the box there are no areas, so the null list is never reached.
  if (Application->ExecuteDialog(dialog, &rec) == cmOK && rec.focused < areas->Count()) {
    areaFocus = rec.focused;
    // Area texts are compared exactly: a tag holding "*", "!" or "," is
    // no mask and brings no other area along.
    const std::string area = areas->At(rec.focused)->Area;
    auto list = NewView(true);
    for (TIndexRecord* r : *box->List())
      if (r->Area == area) list->Insert(r);
    RunSubList(box, std::move(list), "Area: " + area);
  }
  ViewerSetup.Direction = direction;
  ViewerSetup.SortBy = sortBy;
}

// A decoded record shows its description, another record its section files one at a time. Without
// a focused record, or with nothing to show, it returns quietly.
void ViewItem(TBaseListBox* box) {
  TIndexRecord* r = box->FocusedRecord();
  if (!r) return;
  const bool swapped = ViewerSetup.Options & kOptSwapViewPeek;
  if (auto* d = dynamic_cast<TDecodedRecord*>(r)) {
    for (;;) {
      // Read anew for each round, as the lines are moved into the viewer. OK runs the external
      // viewer on the decoded file and comes back to the description; cancel ends the loop.
      TLineCollection lines = ReadDescriptionLines(*d);
      if (lines.empty()) return;
      uint16_t end = ViewLines(std::move(lines), box->State().searchHighlight);
      if (end == cmOK) RunExternalViewer(box->State().dosScreen, d->DecodedPath);
      if (end == cmCancel) return;
    }
  }
  // Only up to the highest number the record holds: a record whose only
  // section is 0 has nothing to show.
  int highest = 0;
  for (const auto& s : r->Sections) highest = std::max(highest, static_cast<int>(s->SectionNo));
  int n = 1;
  while (n <= highest && !r->FindSection(static_cast<uint16_t>(n))) ++n;
  // For sections 2 and 3 the search stops at n = 2 and the question names that section. For
  // section 0 alone, highest is 0 and n = 1 is already past it.
  if (n > highest) return;
  if (n != 1 && MessageBox("\x03" "First section of this file is unavailable. View section N" +
                               std::to_string(n) + "?",
                           mfConfirmation | mfYesButton | mfNoButton) != cmYes)
    return;
  std::string path = ViewerConfig.UuePath + r->FindSection(static_cast<uint16_t>(n))->FileName;
  // The external viewer gets this one section; walking to the neighbours exists only in the loop
  // below.
  if (ViewerSetup.Options & kOptExternalMsgViewer) {
    RunExternalViewer(box->State().dosScreen, path);
    return;
  }
  for (;;) {
    uint16_t end = ViewFile(path, box->State().searchHighlight);
    if (end == cmCancel) return;
    if (end == cmOK) {
      // With the keys swapped, cmPeek leads back to ViewItem through HandleLookCommand, so sending
      // it from here would open this viewer inside itself.
      if (!swapped) Message(Application, evCommand, cmPeek, nullptr);
      continue;
    }
    // If no neighbour is found, m stays at n and the same section is shown again. Gaps are
    // skipped: with sections 2 and 5, next goes from 2 to 5 and previous from 5 to 2. Section 0 is
    // never reached.
    int m = n;
    if (end == cmPrevSection) {
      for (int k = n - 1; k >= 1; --k)
        if (r->FindSection(static_cast<uint16_t>(k))) {
          m = k;
          break;
        }
    } else if (end == cmNextSection) {
      for (int k = n + 1; k < 1000; ++k)
        if (r->FindSection(static_cast<uint16_t>(k))) {
          m = k;
          break;
        }
    }
    n = m;
    path = ViewerConfig.UuePath + r->FindSection(static_cast<uint16_t>(n))->FileName;
  }
}

void ShowSections(TBaseListBox* box) {
  TIndexRecord* r = box->FocusedRecord();
  if (!r) return;
  auto* wait = new TWaitBox("Wait...", "Searching absent sections...");
  std::vector<std::string> absent = AbsentRanges(*r);
  // The section commands are off while the sections window is up. They are enabled again below on
  // both paths, also when the record has no sections and no window opens.
  TView::DisableCommands({cmNextSection, cmPrevSection});
  CloseWindow(wait);
  if (!r->Sections.empty()) {
    // Holds pointers to the record's sections and to the local absent list, both of which outlive
    // the modal window.
    TSectionsWindowRec rec{{&r->Sections, 0}, {&absent, 0}};
    Application->ExecuteDialog(new TSectionsWindow(box->State(), r), &rec);
  }
  TView::EnableCommands({cmNextSection, cmPrevSection});
  box->DrawView();
}

bool HandleLookCommand(TBaseListBox* box, TEvent& event) {
  const bool swapped = ViewerSetup.Options & kOptSwapViewPeek;
  switch (event.message.command) {
    case cmSelectByMask:
      SelectByMaskCmd(box);
      return false;
    case cmDisplayParams:
      DisplayParamsCmd(box);
      box->ClearEvent(event);
      return true;
    case cmOptions:
      OptionsCmd(box);
      return false;
    case cmSaveSetup:
      if (MessageBox("\x03Save current setup?", mfConfirmation | mfYesButton | mfNoButton) == cmYes)
        SaveSetup(box->State().setupPath);
      return false;
    case cmSearchFiles:
      SearchFilesCmd(box);
      return false;
    case cmSearchDupes:
      SearchDupes(box);
      return false;
    case cmSelectArea:
      SelectArea(box);
      return false;
    case cmSections:
      ShowSections(box);
      return false;
    case cmView:
      if (swapped) return false;  // the peek of the other key binding
      // The qualified call runs the plain list viewer's handling and not the box's own, which
      // leads here. The event is cleared after the view, so that nobody acts on it a second time.
      box->TListViewer::HandleEvent(event);
      ViewItem(box);
      box->ClearEvent(event);
      return true;
    case cmPeek:
      if (!swapped) return false;
      box->TListViewer::HandleEvent(event);
      ViewItem(box);
      box->ClearEvent(event);
      return true;
    default:
      return false;
  }
}

// The counts go in for display and are not read back; the directory and the options return after
// OK. On cancel the caller's record is untouched.
bool RunDecodeToDialog(TDecodeToRec& rec) {
  TDecodeToRecord data;
  data.Files = rec.Files;
  data.KBytes = rec.KBytes;
  data.Dir.Set(rec.Dir);
  data.Options = static_cast<uint16_t>(rec.Options);
  if (Application->ExecuteDialog(new TDecodeToDialog, &data) != cmOK) return false;
  rec.Dir = data.Dir.Get();
  rec.Options = data.Options;
  return true;
}

