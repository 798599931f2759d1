// The base list window that dispatches the commands its list box raises:
// it owns their handlers, which live in the command files below it
// (change_commands, look_commands), so those read the box and never the
// window that calls them.
#pragma once

#include <string>

#include "platform/tui/views.h"
#include "viewer/base_list.h"
#include "viewer/viewer_app.h"

class TBaseListDialog : public TBaseListWindow {
 public:
  TBaseListDialog(TViewerState& state, const std::string& title) : TBaseListWindow(state, title) {}
  void HandleEvent(tui::TEvent& event) override;
  TBaseListWindow* NewSubList(const std::string& title) override;

 private:
  // A command for the list box, handled before the box sees it, in the
  // order the box once took them: the looking commands, then the changing
  // ones. True when nothing else is to see it.
  bool DispatchCommand(tui::TEvent& event);
  void DecodeTo();
};
