// Glimmer: start-up, the application object with its banners and status
// line, the main loop that loads the base and shows the base list again and
// again, and the report of a run-time error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tui/controls.h"
#include "platform/tui/program.h"
#include "viewer/base_list_dialog.h"
#include "viewer/base_loading.h"
#include "viewer/screen_services.h"
#include "viewer/viewer_app.h"
#include "viewer/widgets.h"


// A static text drawn wholly in one attribute; a double click on it asks
// for the about box.
class TBannerText : public tui::TStaticText {
 public:
  TBannerText(const tui::TRect& bounds, const std::string& text, uint8_t color);
  void Draw() override;
  void HandleEvent(tui::TEvent& event) override;
  uint8_t Color;
};

class TViewerApp : public tui::TProgram {
 public:
  // The app owns the state of its run and hands it to the list and the
  // commands.
  explicit TViewerApp(tui::TBackend* backend, TViewerState state = {});
  // The interactive part: banners, the decoder warning, the base list loop.
  void RunInteractive();
  void HandleEvent(tui::TEvent& event) override;
  void Idle() override;
  tui::TStatusLine* InitStatusLine(const tui::TRect& bounds) override;
  TBaseListDialog* ListDialog = nullptr;
  TViewerState State;
};

// Every key binding of the viewer, by help context.
std::vector<tui::TStatusDef> ViewerStatusDefs();

// Loads the base and shows the list until the list ends with anything but
// a reload.
void RunBaseList(TViewerApp& app);

// What loading shows on the screen: a wait box, the file name on the bottom
// row, and Esc read between files.
class TScreenLoadingUi : public TLoadingUi {
 public:
  explicit TScreenLoadingUi(tui::TProgram& app) : app_(app) {}
  ~TScreenLoadingUi() override { End(); }
  void Begin(const std::string& title, const std::string& text) override;
  void ShowName(const std::string& name) override;
  bool EscPending() override;
  void End() override;
  void Aborted() override;

 private:
  tui::TProgram& app_;
  tui::TWindow* box_ = nullptr;
  std::unique_ptr<TStatusMessage> message_;
};

// The program: everything between the two console lines.
void GlimmerMain();
// Runs just before the run-time error line, with the full screen left (also
// for a fatal signal): clears the screen in light red on black.
void ViewerExitProc();
// "Glimmer error: Runtime error %d at %08x"
std::string GlimmerErrorText(int errorNumber, uint32_t address);
