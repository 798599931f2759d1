/*
 * Shows the sections of a base file in one list and its absent ranges in another, and turns
 * commands into viewing, editing, dupe lists and repost requests. Data enters through SetData as
 * pointers to lists owned elsewhere, so the record must outlive the window. The list boxes act on
 * the focused row, while the window handles the two repost commands because they need the whole
 * record. Dupes open in a dialog of their own, which shares the row layout and the viewer call.
 */
#include "viewer/sections_window.h"

#include "common/dates.h"
#include "platform/format.h"
#include "platform/tui/controls.h"
#include "platform/tui/program.h"
#include "viewer/commands.h"
#include "viewer/file_viewer.h"
#include "viewer/repost_request.h"
#include "viewer/viewer_config.h"

using namespace tui;

namespace {

// Day first, with two blanks before the time. The packed DOS form counts seconds in steps of two,
// so an odd second is shown as the even one below it.
std::string DateTimeFields(int32_t msgTime) {
  DosDateTime t = UnpackDosDateTime(static_cast<uint32_t>(msgTime));
  return platform::Format("%02d/%02d/%04d  %02d:%02d:%02d",
                          {t.Day, t.Month, t.Year, t.Hour, t.Min, t.Sec});
}

// A negative maxLen means no limit; it is tested before the cast, which would turn it into a huge
// number.
std::string Cut(const std::string& s, int maxLen) {
  return maxLen >= 0 && s.size() > static_cast<size_t>(maxLen) ? s.substr(0, static_cast<size_t>(maxLen)) : s;
}

}  // namespace

// The size is in whole kilobytes rounded down: 5000 bytes show as 4k. The fixed widths keep the
// columns under the heading label of the window.
std::string SectionRowText(const TSectionRecord& s) {
  std::string dupes = s.Dupes.empty() ? "No dupes" : std::to_string(s.Dupes.size()).substr(0, 10);
  return platform::Format("%-3d  %-12s  ", {s.SectionNo, s.FileName}) + DateTimeFields(s.MsgTime) +
         platform::Format("  %5dk  %-8s", {s.Size / 1024, dupes});
}

std::string DupeRowText(const TSectionRecord& d) {
  return platform::Format("%-3d  %-12s  ", {d.SectionNo, d.FileName}) + DateTimeFields(d.MsgTime) + " ";
}

// ---------------------------------------------------------------- sections

TSectionListBox::TSectionListBox(const TRect& bounds, TScrollBar* v, TViewerState& state)
    : TListViewer(bounds, 1, nullptr, v), state_(state) {
  doubleClickCommand = cmViewSection;
}

std::string TSectionListBox::GetText(int item, int maxLen) {
  if (!List || item < 0 || item >= static_cast<int>(List->size())) return "";
  return Cut(SectionRowText(*(*List)[static_cast<size_t>(item)]), maxLen);
}

// Returns nullptr for an unset or empty list, so callers must test it. The record stays with the
// owner of the list.
const TSectionRecord* TSectionListBox::Focused() const {
  if (!List || focused < 0 || focused >= static_cast<int>(List->size())) return nullptr;
  return (*List)[static_cast<size_t>(focused)].get();
}

void TSectionListBox::GetData(void* rec) {
  auto* r = static_cast<TSectionListRec*>(rec);
  r->list = List;
  r->focused = static_cast<uint16_t>(focused);
}

// Takes over the pointer only, no records. The range is set before the focus, so that the focused
// number is applied to the new list and not to the length of the old one.
void TSectionListBox::SetData(const void* rec) {
  const auto* r = static_cast<const TSectionListRec*>(rec);
  List = r->list;
  SetRange(List ? static_cast<int>(List->size()) : 0);
  FocusItemNum(r->focused);
}

void TSectionListBox::HandleEvent(TEvent& event) {
  // Runs on each event, before the event is handled, so the commands follow a focus moved by the
  // event before. All four go off for an empty list; otherwise the dupes command is then set by
  // the focused section alone.
  if (range == 0) {
    DisableCommands({cmDeleteFiles, cmSectionDupes, cmViewSection, cmEditSection});
  } else {
    EnableCommands({cmDeleteFiles, cmSectionDupes, cmViewSection, cmEditSection});
    const TSectionRecord* s = Focused();
    if (s && !s->Dupes.empty()) EnableCommand(cmSectionDupes);
    else DisableCommand(cmSectionDupes);
  }
  if (event.what == evCommand) {
    const TSectionRecord* s = Focused();
    switch (event.message.command) {
      case cmViewSection:
        // The event is cleared even when no section is focused, so the command counts as handled
        // and isn't acted on further.
        if (s) ViewSection(state_.searchHighlight, *s);
        ClearEvent(event);
        break;
      case cmEditSection:
        if (s) EditSection(state_.dosScreen, *s);
        ClearEvent(event);
        break;
      case cmSectionDupes:
        if (s) ShowSectionDupes(state_.searchHighlight, *s);
        ClearEvent(event);
        break;
      default:
        break;
    }
  }
  TListViewer::HandleEvent(event);
}

// Path and name are joined as they are, so UuePath has to end with its separator.
void ViewSection(const std::string& highlight, const TSectionRecord& s) {
  ViewFile(ViewerConfig.UuePath + s.FileName, highlight);
}

void EditSection(TTextScreenCopy& screen, const TSectionRecord& s) {
  RunExternalEditor(screen, ViewerConfig.UuePath + s.FileName);
}

void ShowSectionDupes(const std::string& highlight, const TSectionRecord& s) {
  // Without dupes no dialog is opened. This also covers callers that don't go through the enabled
  // state of the command.
  if (s.Dupes.empty()) return;
  // rec points into the section itself, which must stay unchanged while the dialog is open.
  TSectionListRec rec{&s.Dupes, 0};
  Application->ExecuteDialog(new TDupesDialog(highlight), &rec);
}

// The section list is inserted before the absent list, the same order as the fields of
// TSectionsWindowRec. A change to one needs the same change to the other, or the data reaches the
// wrong list.
TSectionsWindow::TSectionsWindow(TViewerState& state, TIndexRecord* index)
    : TDialog(TRect(0, 0, 62, 21), "Sections"), Index(index), State(state) {
  options |= ofCentered;
  kind = WindowKind::kBlue;
  auto* bar = new TScrollBar(TRect(60, 2, 61, 14));
  Insert(bar);
  auto* list = new TSectionListBox(TRect(2, 2, 60, 14), bar, state);
  list->options |= ofFramed;
  list->helpCtx = hcSections;
  Insert(list);
  Insert(new TLabel(TRect(2, 1, 60, 2),
                    "~N~    ~F~ile          ~D~ate        ~T~ime      ~S~ize    ~D~upes", list));
  auto* absentBar = new TScrollBar(TRect(60, 16, 61, 19));
  Insert(absentBar);
  // Kept in a member because a repost request later takes its ranges from the items of this list.
  AbsentList = new TListBox(TRect(2, 16, 60, 19), 6, absentBar);
  AbsentList->options |= ofFramed;
  Insert(AbsentList);
  Insert(new TLabel(TRect(2, 15, 21, 16), "~A~bsent sections", AbsentList));
}

// Both commands are dealt with before the base class sees them. The request uses the ranges given
// to the window by SetData; they are not computed again here.
void TSectionsWindow::HandleEvent(TEvent& event) {
  if (event.what == evCommand && event.message.command == cmRepostRequest) {
    RepostRequest(State.akaMatchPath, *Index, AbsentList->items);
    ClearEvent(event);
  } else if (event.what == evCommand && event.message.command == cmRepostSetup) {
    RepostSetup(State.akaMatchPath);
    ClearEvent(event);
  }
  TDialog::HandleEvent(event);
}

// ---------------------------------------------------------------- dupes

TDupesListBox::TDupesListBox(const TRect& bounds, TScrollBar* v, const std::string& highlight)
    : TListViewer(bounds, 1, nullptr, v), highlight_(highlight) {
  doubleClickCommand = cmViewDupe;
}

std::string TDupesListBox::GetText(int item, int maxLen) {
  if (!List || item < 0 || item >= static_cast<int>(List->size())) return "";
  return Cut(DupeRowText(*(*List)[static_cast<size_t>(item)]), maxLen);
}

void TDupesListBox::GetData(void* rec) {
  auto* r = static_cast<TSectionListRec*>(rec);
  r->list = List;
  r->focused = static_cast<uint16_t>(focused);
}

void TDupesListBox::SetData(const void* rec) {
  const auto* r = static_cast<const TSectionListRec*>(rec);
  List = r->list;
  SetRange(List ? static_cast<int>(List->size()) : 0);
  FocusItemNum(r->focused);
}

// No commands are switched on or off here, so the bounds test is what protects an empty list from
// being indexed.
void TDupesListBox::HandleEvent(TEvent& event) {
  if (event.what == evCommand && event.message.command == cmViewDupe) {
    if (List && focused >= 0 && focused < static_cast<int>(List->size()))
      ViewDupe(highlight_, *(*List)[static_cast<size_t>(focused)]);
    ClearEvent(event);
  }
  TListViewer::HandleEvent(event);
}

// A dupe section is a section file of the base like any other.
void ViewDupe(const std::string& highlight, const TSectionRecord& d) { ViewSection(highlight, d); }

TDupesDialog::TDupesDialog(const std::string& highlight)
    : TDialog(TRect(0, 2, 51, 20), "Dupes") {
  options |= ofCentered;
  kind = WindowKind::kBlue;
  helpCtx = hcDupes;
  auto* bar = new TScrollBar(TRect(50, 3, 51, 16));
  Insert(bar);
  // The list box keeps its own copy of the highlight text, and it is the view that takes the
  // TSectionListRec passed by ShowSectionDupes.
  auto* list = new TDupesListBox(TRect(2, 3, 49, 16), bar, highlight);
  Insert(list);
  Insert(new TLabel(TRect(2, 2, 48, 3), "~N~    ~F~ile          ~D~ate        ~T~ime     ", list));
}
