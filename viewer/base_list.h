// The base list window: one row per file of the base and per decoded file,
// coloured by the file's state, with panes for the position, the comment
// mode, the selection or the focused file, and its sender and addressee.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/base_collection.h"
#include "base/index_record.h"
#include "platform/tui/lists.h"
#include "platform/tui/views.h"
#include "viewer/viewer_app.h"

// DisplayOptions bits the list honours.
enum : int32_t {
  kDisplayIndexHighlight = 0x04,
  kDisplayColoredComment = 0x08,
  kDisplayListDividers = 0x10,
};
// Confirmations bit: ask before leaving the viewer.
constexpr int32_t kConfirmExit = 0x01;

// Row states.
enum : uint8_t {
  kRowReady = 0,
  kRowPurgeable = 1,
  kRowIncomplete = 2,
  kRowTodaysIncomplete = 3,
  kRowError = 4,
  kRowFrozen = 5,
  kRowSelected = 6,
  kRowDupe = 7,
  kRowDecoded = 8,
};

constexpr char kDivider = '\xB3';

struct TBaseRow {
  std::string text;  // 78 characters
  uint8_t state = kRowReady;
};
// The row of a record under a comment mode (0 to 3), with its state.
TBaseRow BaseRowText(const TIndexRecord& r, uint8_t cmtMode, int32_t days2Keep);
// The colour of a state, and the list's normal colour, by DisplayOptions.
uint8_t RowStateColor(uint8_t state, int32_t displayOptions);
uint8_t ListNormalColor(int32_t displayOptions);

// The pane texts; focused is null for an empty list. A selection shows its
// totals instead of the focused file.
std::string CounterPaneText(int focusedIndex, int count);
std::string ModePaneText(bool swapViewPeek, uint8_t cmtMode);
std::string StatusPaneText(const TIndexRecord* focused, const TSelection& selection, int width,
                           uint8_t cmtMode);
std::string FromToPaneText(const TIndexRecord* focused, const TSelection& selection);

// The list box's data: the view to show (handed over) and the focused item.
struct TBaseListRec {
  TBaseCollection* list;
  uint16_t focused;
};

class TBaseListBox : public tui::TListViewer {
 public:
  // The box and every command it raises work on the application's state.
  TBaseListBox(const tui::TRect& bounds, tui::TScrollBar* vScrollBar, TViewerState& state);
  ~TBaseListBox() override;
  void Draw() override;
  void HandleEvent(tui::TEvent& event) override;
  std::string GetText(int item, int maxLen) override;
  size_t DataSize() override { return sizeof(TBaseListRec); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  // The list shown (never owning its records), replaced by RebuildBaseView.
  TBaseCollection* List() const { return list_.get(); }
  void SetList(std::unique_ptr<TBaseCollection> list);
  TIndexRecord* FocusedRecord() const;
  TViewerState& State() const { return state_; }
  // Enables the commands on items while there are any (the searches only
  // on the main list).
  void EnableItemCommands();

  uint8_t RowState = kRowReady;  // of the row built last

 private:
  TViewerState& state_;
  std::unique_ptr<TBaseCollection> list_;
};

// One of the four panes; each redraws on cmUpdatePanes.
class TBasePane : public tui::TView {
 public:
  enum Kind { kCounter, kMode, kStatus, kFromTo };
  TBasePane(const tui::TRect& bounds, Kind kind, TBaseListBox* listBox);
  void Draw() override;
  void HandleEvent(tui::TEvent& event) override;
  std::string Text() const;
  Kind kind;
  TBaseListBox* ListBox;
};

// The base list window: the list box, its panes and the exit question. The
// commands the box raises are handled by the window that dispatches them
// (TBaseListDialog, above the command files).
class TBaseListWindow : public tui::TDialog {
 public:
  TBaseListWindow(TViewerState& state, const std::string& title);
  // Takes the help context of each key from its shift state, so the status
  // line's Alt and Shift rows act; between keys the plain row shows.
  uint16_t Execute() override;
  void HandleEvent(tui::TEvent& event) override;
  // A window of the same kind for a sub-list over this one.
  virtual TBaseListWindow* NewSubList(const std::string& title) = 0;
  TBaseListBox* listBox;
};

// The base list window the box sits in, or null.
TBaseListWindow* WindowOf(TBaseListBox* box);
// Rebuilds the shown list from its source by the current sort and filter
// settings, keeping the focus as far as the new count allows.
void RebuildBaseView(TBaseListWindow* window);
// Recounts the selection, redraws the list and tells the panes.
void UpdateSelection(TBaseListBox* listBox);
// The help context of a key by its shift state.
uint16_t BaseListHelpCtx(uint8_t shiftState);
