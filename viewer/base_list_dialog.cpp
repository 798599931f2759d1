#include "viewer/base_list_dialog.h"

#include "viewer/change_commands.h"
#include "viewer/commands.h"
#include "viewer/look_commands.h"

using namespace tui;

void TBaseListDialog::HandleEvent(TEvent& event) {
  // Only a command that would reach the box: one for the focused view.
  if (event.what == evCommand && Current() == listBox && DispatchCommand(event)) return;
  TBaseListWindow::HandleEvent(event);
}

TBaseListWindow* TBaseListDialog::NewSubList(const std::string& title) {
  return new TBaseListDialog(listBox->State(), title);
}

bool TBaseListDialog::DispatchCommand(TEvent& event) {
  listBox->EnableItemCommands();
  if (HandleLookCommand(listBox, event)) return true;
  bool handled = true;
  if (event.message.command == cmDecodeTo) DecodeTo();
  else handled = HandleChangeCommand(listBox, event);
  // A changing command leaves the event to the list box's own handling.
  if (handled) listBox->TListViewer::HandleEvent(event);
  return handled;
}

void TBaseListDialog::DecodeTo() {
  TDecodeToRec rec = DecodeToSelection(listBox);
  const bool chosen = RunDecodeToDialog(rec);
  DecodeSelectedTo(listBox, chosen ? &rec : nullptr);
}
