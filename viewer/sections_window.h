// The sections of one base file with their dupes and the ranges still
// absent; from here sections are viewed and edited, dupes listed and
// repost requests sent. Also the dupes dialog of one section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "platform/tui/lists.h"
#include "platform/tui/views.h"
#include "viewer/viewer_app.h"

using TSectionList = std::vector<std::unique_ptr<TSectionRecord>>;

// The data of a section or dupe list: the list (left with its owner) and
// the focused item.
struct TSectionListRec {
  const TSectionList* list;
  uint16_t focused;
};

// The row of a section: number, file, date, time, size in kb, dupes.
std::string SectionRowText(const TSectionRecord& s);
// The row of a dupe: number, file, date, time.
std::string DupeRowText(const TSectionRecord& d);

class TSectionListBox : public tui::TListViewer {
 public:
  TSectionListBox(const tui::TRect& bounds, tui::TScrollBar* vScrollBar, TViewerState& state);
  std::string GetText(int item, int maxLen) override;
  void HandleEvent(tui::TEvent& event) override;
  size_t DataSize() override { return sizeof(TSectionListRec); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  const TSectionRecord* Focused() const;
  const TSectionList* List = nullptr;

 private:
  TViewerState& state_;
};

class TSectionsWindow : public tui::TDialog {
 public:
  TSectionsWindow(TViewerState& state, TIndexRecord* index);
  void HandleEvent(tui::TEvent& event) override;
  tui::TListBox* AbsentList;
  TIndexRecord* Index;
  TViewerState& State;
};

// The data of the sections window.
struct TSectionsWindowRec {
  TSectionListRec sections;
  tui::TListBoxRec absent;
};

class TDupesListBox : public tui::TListViewer {
 public:
  TDupesListBox(const tui::TRect& bounds, tui::TScrollBar* vScrollBar,
                const std::string& highlight);
  std::string GetText(int item, int maxLen) override;
  void HandleEvent(tui::TEvent& event) override;
  size_t DataSize() override { return sizeof(TSectionListRec); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  const TSectionList* List = nullptr;

 private:
  std::string highlight_;
};

// The dupes of a section; the file viewer highlights the search text.
class TDupesDialog : public tui::TDialog {
 public:
  explicit TDupesDialog(const std::string& highlight);
};

// The commands on the focused section.
void ViewSection(const std::string& highlight, const TSectionRecord& s);
void EditSection(TTextScreenCopy& screen, const TSectionRecord& s);
void ShowSectionDupes(const std::string& highlight, const TSectionRecord& s);
void ViewDupe(const std::string& highlight, const TSectionRecord& d);
