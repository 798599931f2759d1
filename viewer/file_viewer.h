// The built-in text viewer for section files and description lines: lines
// coloured by how they begin, uu-code lines hidden on request, the current
// search text highlighted; and the sysop's own viewer and editor.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"
#include "platform/tui/lists.h"
#include "platform/tui/views.h"
#include "viewer/base_loading.h"
#include "viewer/screen_services.h"

// DisplayOptions bits the viewer honours.
enum : int32_t {
  kDisplayBlinking = 0x01,
  kDisplayMsgHighlight = 0x02,
};

// A line of uu-code: its first character gives the byte count that its
// length implies.
bool IsUuLine(const std::string& line);
// The attribute of a line's text with Msg highlighting on.
uint8_t LineAttribute(const std::string& line, bool blinking);

class TFileScroller : public tui::TScroller {
 public:
  TFileScroller(const tui::TRect& bounds, tui::TScrollBar* hScrollBar, tui::TScrollBar* vScrollBar,
                const std::string& name);
  // The layer's scroller fields, then the file name; Load reads the file.
  static TFileScroller* Load(platform::BufStream& s);
  void Store(platform::BufStream& s) const;
  void Draw() override;
  void HandleEvent(tui::TEvent& event) override;
  void SetState(uint16_t state, bool enable) override;
  bool Valid(uint16_t command) override;
  void LoadTextFile(const std::string& name);

  bool HasFileName = false;
  std::string FileName;
  TLineCollection Lines;
  bool Loaded = false;
  bool HideUue = false;
  // The upper-case search text shown highlighted; empty for none.
  std::string Highlight;
};

class TViewerWindow : public tui::TDialog {
 public:
  TViewerWindow(const tui::TRect& bounds, const std::string& title);
  TFileScroller* Scroller;
};

// Shows a file, or given lines, until the sysop ends the view, with the
// search text highlighted; the ending command: cmOK, cmNextSection,
// cmPrevSection or cmCancel.
uint16_t ViewFile(const std::string& path, const std::string& highlight);
uint16_t ViewLines(TLineCollection lines, const std::string& highlight);

// Runs the message viewer or the editor of the setup, found along PATH, on
// the file with the screen given to it meanwhile.
void RunExternalViewer(TTextScreenCopy& screen, const std::string& path);
void RunExternalEditor(TTextScreenCopy& screen, const std::string& path);
