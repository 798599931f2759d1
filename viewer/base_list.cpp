/*
 * Turns index records into coloured list rows and pane texts, and runs the window that shows them.
 * The free text functions work only from their arguments; the list box, panes and window feed them
 * from the global ViewerSetup and ViewerConfig and from the shared TViewerState. Commands and
 * mouse clicks change the Selected flags of the records, after which UpdateSelection recounts the
 * totals and broadcasts cmUpdatePanes so that the panes redraw. RebuildBaseView replaces the shown
 * collection when its sorting or filter is to be applied anew.
 */
#include "viewer/base_list.h"

#include <algorithm>

#include "base/queue_file.h"
#include "common/version.h"
#include "platform/format.h"
#include "platform/tui/controls.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "viewer/base_loading.h"
#include "viewer/commands.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

// Indexed by the kRow states, so the order must follow that enum: kRowPurgeable is 1 and takes
// 0x1C. A new state needs an entry here and a new upper bound in RowStateColor.
constexpr uint8_t kStateColors[9] = {0x1F, 0x1C, 0x1D, 0x1B, 0x1A, 0x18, 0x1E, 0x12, 0x17};
constexpr uint8_t kPlainColor = 0x1B;
constexpr size_t kRowWidth = 78;

}  // namespace

// The status text comes from the first case that fits, in the order frozen, incomplete, dupe,
// error, ready. The state may still be replaced afterwards, by decoded and then by selected, while
// the text stays. A selected frozen record thus reads Freezed in the selection colour.
TBaseRow BaseRowText(const TIndexRecord& r, uint8_t cmtMode, int32_t days2Keep) {
  using platform::Format;
  TBaseRow row;
  const int present = static_cast<int>(r.Sections.size());
  std::string status;
  uint8_t state = kRowReady;
  if (r.Frozen) {
    status = "Freezed";
    state = kRowFrozen;
  } else if (present != r.TotalSections) {
    status = Format("%-03d day(s)", {int{r.CacheAge}});
    // With days2Keep 14, an incomplete file of age 14 is purgeable and one of age 13 is not.
    state = r.CacheAge >= days2Keep ? kRowPurgeable : kRowIncomplete;
    // Must follow the line above: with days2Keep 0 a file of age 0 would otherwise come out as
    // purgeable on its first day.
    if (r.CacheAge == 0) state = kRowTodaysIncomplete;
  } else if (r.Dupe) {
    status = std::string("Dupe, ") + (r.DupeMoved ? "moved" : "ignored");
    state = kRowDupe;
  } else if (r.ErrorLevel != 0) {
    status = Format("Error #%-03d", {r.ErrorLevel});
    state = kRowError;
  } else {
    status = r.CacheAge != 0 ? "Ready (" + std::to_string(r.CacheAge) + ")" : "Ready, today";
  }
  // Placed after the whole chain because a decoded record can match an earlier case too: with 0 of
  // 5 sections it has the text of an incomplete file but keeps the decoded colour.
  if (IsDecodedRecord(r)) state = kRowDecoded;
  // Cut to three characters to hold the column width, so a total of 1234 shows as 123; a total of
  // 0 means it is not known.
  const std::string total =
      r.TotalSections != 0 ? std::to_string(r.TotalSections).substr(0, 3) : "???";
  const char mark = r.CommentFlag ? '!' : ' ';
  std::string body;
  // Each layout adds up to 77 characters, and the selection mark put in front makes 78. Mode 3
  // shares the default layout with mode 0, since its comment appears in the status pane instead.
  switch (cmtMode) {
    case 1:
      body = Format("%-12s\xB3%-62s\xB3%c", {r.FileName, r.Comment, platform::FmtArg::Char(mark)});
      break;
    case 2:
      body = Format("%-12s\xB3%-20s\xB3%-41s\xB3%c",
                    {r.FileName, r.Area, r.Comment, platform::FmtArg::Char(mark)});
      break;
    default:
      body = Format("%-12s\xB3%-30s\xB3%7dk [%03d/%03s] %-12s\xB3 ",
                    {r.FileName, r.Area, r.TotalBytes / 1024, present, total, status});
      break;
  }
  if (r.Selected) {
    row.text = "\x10" + body;
    state = kRowSelected;
  } else {
    row.text = " " + body;
  }
  if (row.text.size() > 80) row.text.resize(80);
  // The last of the 78 columns also holds the comment mark in modes 1 and 2, so for a record of
  // age 0 the < replaces the exclamation mark.
  if (r.CacheAge == 0 && row.text.size() >= kRowWidth) row.text[kRowWidth - 1] = '<';
  row.state = state;
  return row;
}

uint8_t RowStateColor(uint8_t state, int32_t displayOptions) {
  // The upper bound keeps an unknown state from reading past the end of the table.
  if (!(displayOptions & kDisplayIndexHighlight) || state > kRowDecoded) return kPlainColor;
  return kStateColors[state];
}

uint8_t ListNormalColor(int32_t displayOptions) {
  return displayOptions & kDisplayIndexHighlight ? 0x1F : kPlainColor;
}

std::string CounterPaneText(int focusedIndex, int count) {
  // The index counts from 0 and the display from 1, so an empty list, for which the pane passes 0,
  // reads [0001/0000].
  return platform::Format("[%04d/%04d]", {focusedIndex + 1, count});
}

std::string ModePaneText(bool swapViewPeek, uint8_t cmtMode) {
  return platform::Format("[%c][Mode%1d]",
                          {platform::FmtArg::Char(swapViewPeek ? 'S' : ' '), cmtMode + 1});
}

// The order of the tests decides what wins: no record, then a selection, then the comment of mode
// 3, and only then the details of the focused file.
std::string StatusPaneText(const TIndexRecord* f, const TSelection& selection, int width,
                           uint8_t cmtMode) {
  using platform::Format;
  // Blank between the brackets over the full pane: a width of 62 gives 60 spaces. The clamp keeps
  // a width below 2 from becoming a huge string length.
  if (!f) return "[" + std::string(std::max(width - 2, 0), ' ') + "]";
  if (selection.count != 0)
    return Format("[       Selected %4d file(s), total size is %10d bytes      ]",
                  {selection.count, selection.bytes});
  if (cmtMode == 3)
    return Format("[%-57s](%c)", {f->Comment, platform::FmtArg::Char(f->CommentFlag ? '!' : ' ')});
  // The test for a decoded record has to come before the cast, which is valid only for a
  // TDecodedRecord.
  if (f->Complete && IsDecodedRecord(*f))
    return Format("[ %-51s (%4d) ]",
                  {static_cast<const TDecodedRecord*>(f)->DecodedPath, int{f->CacheAge}});
  if (f->Complete)
    return Format("[ %-12s Received %4d day(s) ago...                   ]",
                  {f->IndexName, int{f->CacheAge}});
  // The fields run year, month, day, hour, minute, second, while the date is shown day first:
  // 2026, 12, 28 becomes 28/12/2026.
  const uint16_t* t = f->CacheTime;
  return Format("[ %-12s Updated at %02d/%02d/%04d %02d:%02d:%02d                ]",
                {f->IndexName, int{t[2]}, int{t[1]}, int{t[0]}, int{t[3]}, int{t[4]}, int{t[5]}});
}

std::string FromToPaneText(const TIndexRecord* f, const TSelection& selection) {
  if (!f || selection.count != 0) return {};
  return platform::Format("%-30s %-30s %-18s", {f->MsgFrom, f->MsgTo, f->MsgDate});
}

uint16_t BaseListHelpCtx(uint8_t shiftState) {
  // Shift is tested first, so a key pressed with both Shift and Alt gets the Shift context.
  if (shiftState & kbShift) return hcBaseListShift;
  if (shiftState & kbAltShift) return hcBaseListAlt;
  return hcBaseList;
}

// ---------------------------------------------------------------- list box

TBaseListBox::TBaseListBox(const TRect& bounds, TScrollBar* vScrollBar, TViewerState& state)
    : TListViewer(bounds, 1, nullptr, vScrollBar), state_(state) {
  // Lets the click that selects the box act on the row under it as well.
  options |= ofFirstClick;
}

// The records belong to the state's list; only the view goes.
TBaseListBox::~TBaseListBox() = default;

// Frees the previous collection, so pointers got earlier from List() are no longer valid. The
// range follows the new count, with 0 for null; placing the focus is left to the caller.
void TBaseListBox::SetList(std::unique_ptr<TBaseCollection> list) {
  list_ = std::move(list);
  SetRange(list_ ? static_cast<int>(list_->Count()) : 0);
}

void TBaseListBox::GetData(void* rec) {
  auto* r = static_cast<TBaseListRec*>(rec);
  // Only lent: the box goes on owning the list. SetData, in contrast, takes over the pointer it is
  // given.
  r->list = list_.get();
  r->focused = static_cast<uint16_t>(focused);
}

void TBaseListBox::SetData(const void* rec) {
  const auto* r = static_cast<const TBaseListRec*>(rec);
  SetList(std::unique_ptr<TBaseCollection>(r->list));
  FocusItemNum(r->focused);
}

TIndexRecord* TBaseListBox::FocusedRecord() const {
  // On an empty list the focus can still be 0, so the count has to be checked as well as the sign.
  if (!list_ || focused < 0 || static_cast<size_t>(focused) >= list_->Count()) return nullptr;
  return list_->At(static_cast<size_t>(focused));
}

// Besides returning the text it leaves the state of the row in RowState, which Draw reads right
// after the call. An item outside the list gives an empty text and kRowReady.
std::string TBaseListBox::GetText(int item, int maxLen) {
  RowState = kRowReady;
  if (!list_ || item < 0 || static_cast<size_t>(item) >= list_->Count()) return {};
  TBaseRow row = BaseRowText(*list_->At(static_cast<size_t>(item)), ViewerSetup.CmtMode,
                             ViewerConfig.Days2Keep);
  RowState = row.state;
  // A negative maxLen means no cutting.
  if (maxLen >= 0 && row.text.size() > static_cast<size_t>(maxLen)) row.text.resize(maxLen);
  return row.text;
}

void TBaseListBox::Draw() {
  const int32_t display = ViewerSetup.DisplayOptions;
  const uint8_t normal = ListNormalColor(display);
  for (int i = 0; i < size.y; ++i) {
    TDrawBuffer b;
    // Blanks the full width first, so rows past the last item and the space after a short text
    // show the normal colour.
    b.MoveChar(0, ' ', normal, size.x);
    const int n = topItem + i;
    if (n < range) {
      std::string text = GetText(n, size.x);
      // RowState belongs to the row built last, so this must stay directly after GetText for the
      // same item.
      const uint8_t color = RowStateColor(RowState, display);
      if (!(display & kDisplayListDividers)) std::replace(text.begin(), text.end(), kDivider, ' ');
      if (n == focused) {
        // Adding 0x20 changes only the background half of the attribute: blue 1 becomes cyan 3, so
        // 0x1F turns into 0x3F and the state colour stays readable under the focus.
        b.MoveStr(0, text, static_cast<uint8_t>(0x20 + color));
      } else if (display & kDisplayColoredComment) {
        b.MoveStr(0, text, color);
      } else {
        // The whole row is drawn plain first and the name is then drawn over it; in the other
        // order the plain text would wipe out the state colour.
        b.MoveStr(0, text, kPlainColor);
        // The file-name column again in the state colour.
        if (text.size() > 1) b.MoveStr(1, text.substr(1, 12), color);
      }
    }
    WriteLine(0, i, size.x, 1, b);
  }
}

void TBaseListBox::EnableItemCommands() {
  const bool empty = range == 0;
  for (uint16_t c : {cmForceComment, cmEditComment, cmSearchFiles, cmSelectAll, cmToggleSelect,
                     cmDeleteFiles, cmSections, cmFreeze, cmView, cmResetStatus, cmDecodeBatch,
                     cmToggleNext, cmSelectByMask, cmUnselectAll, cmPeek, cmDecodeTo, cmWriteTo,
                     cmSearchDupes}) {
    if (empty) DisableCommand(c);
    else EnableCommand(c);
  }
  // Has to follow the loop, which has just enabled both searches whenever the list has items.
  if (state_.subListDepth != 0) DisableCommands({cmSearchFiles, cmSearchDupes});
}

void TBaseListBox::HandleEvent(TEvent& event) {
  // A command comes through the window that dispatches it, which has done
  // this before it.
  if (event.what != evCommand) EnableItemCommands();
  // The low byte of the key code is the character. The key is not cleared here, so it still
  // reaches TListViewer at the end.
  if (event.what == evKeyDown && (event.keyDown.keyCode & 0xFF) == ' ' && range > 0 && owner)
    Message(owner, evCommand, cmSelectArea, nullptr);
  if (event.what == evMouseDown && range > 0) {
    if ((event.mouse.buttons & mbLeftButton) && event.mouse.doubleClick) {
      // The base class goes first so that the focus moves to the clicked row; the command queued
      // next then applies to that row.
      TListViewer::HandleEvent(event);
      PutEvent(TEvent::Command((ViewerSetup.Options & kOptSwapViewPeek) ? cmPeek : cmView));
      ClearEvent(event);
      return;
    }
    if (event.mouse.buttons & mbRightButton) {
      // Again the focus moves before the flag is toggled, otherwise the row focused before the
      // click would change.
      TListViewer::HandleEvent(event);
      if (TIndexRecord* r = FocusedRecord()) r->Selected = !r->Selected;
      UpdateSelection(this);
      ClearEvent(event);
      return;
    }
  }
  if (event.what == evCommand) {
    TBaseCollection* list = list_.get();
    switch (event.message.command) {
      case cmHelp:
        Application->ExecuteDialog(new THelpDialog, nullptr);
        break;
      case cmSelectAll:
      case cmUnselectAll:
        if (list)
          for (TIndexRecord* r : *list) r->Selected = event.message.command == cmSelectAll;
        UpdateSelection(this);
        break;
      case cmToggleSelect:
        if (TIndexRecord* r = FocusedRecord()) r->Selected = !r->Selected;
        UpdateSelection(this);
        break;
      case cmToggleNext:
        if (TIndexRecord* r = FocusedRecord()) {
          r->Selected = !r->Selected;
          // On the last row the flag is toggled but the focus stays where it is.
          if (focused < range - 1) FocusItemNum(focused + 1);
        }
        UpdateSelection(this);
        break;
      case cmCommentMode:
        // Runs 0, 1, 2, 3 and back to 0; the redraw of the owner also refreshes the mode pane.
        ViewerSetup.CmtMode = ViewerSetup.CmtMode >= 3 ? 0 : ViewerSetup.CmtMode + 1;
        if (owner) owner->DrawView();
        break;
      case cmAbout:
        MessageBox(std::string("\x03* Glimmer *\r\x03") + kViewerProduct,
                   mfInformation | mfOKButton);
        break;
      default:
        break;
    }
  }
  // Commands handled in the switch arrive here uncleared, so the base class sees them too; only
  // the mouse cases above return early.
  TListViewer::HandleEvent(event);
}

// ---------------------------------------------------------------- panes

TBasePane::TBasePane(const TRect& bounds, Kind k, TBaseListBox* listBox)
    : TView(bounds), kind(k), ListBox(listBox) {
  // Panes take broadcasts only, so keys and clicks never go to them.
  eventMask = evBroadcast;
}

std::string TBasePane::Text() const {
  const TBaseCollection* list = ListBox->List();
  const int count = list ? static_cast<int>(list->Count()) : 0;
  // With a count of 0 the record is null, which the text functions answer with blank panes.
  const TIndexRecord* f = count ? ListBox->FocusedRecord() : nullptr;
  switch (kind) {
    case kCounter: return CounterPaneText(count ? ListBox->focused : 0, count);
    case kMode: return ModePaneText(ViewerSetup.Options & kOptSwapViewPeek, ViewerSetup.CmtMode);
    case kStatus: return StatusPaneText(f, ListBox->State().selection, size.x, ViewerSetup.CmtMode);
    case kFromTo: return FromToPaneText(f, ListBox->State().selection);
  }
  return {};
}

void TBasePane::Draw() {
  TDrawBuffer b;
  const uint8_t frame = Colors().framePassive;
  b.MoveChar(0, ' ', kind == kFromTo ? kPlainColor : frame, size.x);
  std::string text = Text();
  // A pane has one line of fixed width, so a longer text loses its end, including the closing
  // bracket.
  if (text.size() > static_cast<size_t>(size.x)) text.resize(static_cast<size_t>(size.x));
  b.MoveStr(0, text, kind == kFromTo ? kPlainColor : frame);
  WriteLine(0, 0, size.x, 1, b);
}

void TBasePane::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evBroadcast && event.message.command == cmUpdatePanes) DrawView();
}

// ---------------------------------------------------------------- window

TBaseListWindow::TBaseListWindow(TViewerState& state, const std::string& title)
    : TDialog(DeskTop ? DeskTop->GetExtent() : TRect(0, 0, 80, 23), title) {
  options |= ofCentered;
  kind = WindowKind::kBlue;
  helpCtx = hcBaseList;
  const int w = size.x, h = size.y;
  auto* bar = new TScrollBar(TRect(79, 2, 80, h - 3));
  Insert(bar);
  // On an 80-column window this leaves 78 columns, just the width of a row. Below the list the
  // From/To pane sits inside the frame, and the counter and status panes lie on its bottom line.
  listBox = new TBaseListBox(TRect(1, 2, w - 1, h - 3), bar, state);
  Insert(listBox);
  Insert(new TLabel(TRect(1, 1, 78, 2),
                    "~F~ile         ~A~rea                             ~S~ize   [~R~cv/~T~ot] ~S~tatus",
                    listBox));
  Insert(new TBasePane(TRect(2, h - 1, 13, h), TBasePane::kCounter, listBox));
  Insert(new TBasePane(TRect(w - 12, 0, w - 2, 1), TBasePane::kMode, listBox));
  Insert(new TBasePane(TRect(14, h - 1, w - 4, h), TBasePane::kStatus, listBox));
  Insert(new TBasePane(TRect(1, h - 2, w - 1, h - 1), TBasePane::kFromTo, listBox));
  // Makes the list box the current view; TBaseListDialog dispatches commands only while it is.
  listBox->Select();
}

uint16_t TBaseListWindow::Execute() {
  do {
    // Cleared on every outer pass: when Valid refuses the end state, the loop has to start again
    // with none set.
    endState = 0;
    do {
      TEvent e;
      helpCtx = hcBaseList;
      Application->GetEvent(e);
      // A terminal tells the shift state only with a key: the key's own
      // modifiers choose the row its binding is looked up in.
      if (e.what == evKeyDown && BaseListHelpCtx(e.keyDown.shiftState) != hcBaseList && StatusLine) {
        // The order matters: the context is set, Update switches the status line to the matching
        // row, and only then does the key get looked up in it. The next pass sets the plain
        // context again.
        helpCtx = BaseListHelpCtx(e.keyDown.shiftState);
        StatusLine->Update();
        StatusLine->HandleEvent(e);
      }
      HandleEvent(e);
      if (e.what != evNothing) EventError(e);
    } while (endState == 0);
  } while (!Valid(endState));
  helpCtx = hcBaseList;
  if (endState == cmOK) Message(this, evBroadcast, cmRecordHistory, nullptr);
  return endState;
}

void TBaseListWindow::HandleEvent(TEvent& event) {
  // Asked before TDialog sees the command, so clearing the event on any answer but Yes keeps the
  // window open. Closing a sub-list asks nothing.
  if (event.what == evCommand && event.message.command == cmClose &&
      (ViewerSetup.Confirmations & kConfirmExit) && listBox->State().subListDepth == 0) {
    // The literal is split because E is a hex digit: written in one piece, the escape would
    // swallow it and become 0x3E.
    if (MessageBox("\x03" "Exit viewer, are you sure?", mfWarning | mfYesButton | mfNoButton) !=
        cmYes) {
      ClearEvent(event);
      return;
    }
  }
  TDialog::HandleEvent(event);
  // Runs after TDialog has passed the broadcast on, so the list box has dealt with the scroll
  // change before the panes read its focus.
  if (event.what == evBroadcast && event.message.command == cmScrollBarChanged) {
    Message(Application, evBroadcast, cmUpdatePanes, nullptr);
    ClearEvent(event);
  }
}

// ---------------------------------------------------------------- rebuilding

TBaseListWindow* WindowOf(TBaseListBox* box) { return dynamic_cast<TBaseListWindow*>(box->owner); }

void RebuildBaseView(TBaseListWindow* window) {
  TBaseListBox* lb = window->listBox;
  // The collection does not own its records, as they belong to the state or, for decoded ones, are
  // reached through it; dropping a view must not free them.
  auto fresh = std::make_unique<TBaseCollection>(false);
  fresh->Duplicates = true;
  fresh->DisposeRejected = false;
  fresh->SortBy = ViewerSetup.SortBy;
  fresh->Filter = ViewerSetup.Filter;
  fresh->Direction = ViewerSetup.Direction;
  fresh->AgeFilter = ViewerSetup.AgeFilter != 0;
  fresh->AgeLimit = ViewerSetup.AgeDays;
  // A sub-list has no other source than the rows it shows, so they are copied before SetList frees
  // the old collection. A record that the filter drops here cannot come back in a later rebuild of
  // that sub-list.
  if (lb->State().subListDepth != 0 && lb->List()) {
    for (TIndexRecord* r : *lb->List()) fresh->Insert(r);
  } else {
    InsertAll(*fresh, lb->State().records);
  }
  const int oldFocus = lb->focused;
  const int count = static_cast<int>(fresh->Count());
  lb->SetList(std::move(fresh));
  // An old focus of 4 with one record left becomes 0. The inner max keeps the upper bound at 0 for
  // an empty list, since clamp needs its limits in order.
  lb->focused = std::clamp(oldFocus, 0, std::max(count - 1, 0));
  lb->FocusItemNum(lb->focused);
  lb->DrawView();
}

void UpdateSelection(TBaseListBox* listBox) {
  TSelection& selection = listBox->State().selection;
  // Counted afresh each time rather than adjusted, so the totals cannot drift from the flags. Only
  // records in the shown list count; a selected one that is filtered out keeps its flag but is not
  // in the totals.
  selection = {};
  if (TBaseCollection* list = listBox->List())
    for (TIndexRecord* r : *list)
      if (r->Selected) {
        ++selection.count;
        selection.bytes += r->TotalBytes;
      }
  listBox->DrawView();
  if (listBox->owner) Message(listBox->owner, evBroadcast, cmUpdatePanes, nullptr);
}
