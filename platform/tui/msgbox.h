// Message boxes and the file dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/tui/controls.h"
#include "platform/tui/lists.h"

namespace tui {

enum : uint16_t {
  mfWarning = 0x0000,
  mfError = 0x0001,
  mfInformation = 0x0002,
  mfConfirmation = 0x0003,
  mfYesButton = 0x0100,
  mfNoButton = 0x0200,
  mfOKButton = 0x0400,
  mfCancelButton = 0x0800,
  mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
  mfOKCancel = mfOKButton | mfCancelButton,
};

// A box titled "Warning", "Error", "Information" or "Confirm" with the text
// (03h in front centres it) and the buttons asked for; the command it ended
// with.
uint16_t MessageBox(const std::string& text, uint16_t options);

enum : uint16_t { fdOKButton = 0x0001, fdOpenButton = 0x0002 };

// A name line over the entries of a directory, and an OK button. A name
// that is a directory or holds a wildcard shows that directory; any other
// name ends the dialog with cmOK.
class TFileDialog : public TDialog {
 public:
  TFileDialog(const std::string& wildcard, const std::string& title, const std::string& inputLabel,
              uint16_t options, uint8_t historyId);
  void HandleEvent(TEvent& event) override;
  bool Valid(uint16_t command) override;
  // The chosen file with its directory.
  std::string GetFileName() const;
  void ReadDirectory();

  TInputLine* fileName;
  TListBox* fileList;
  std::string directory;  // with a trailing separator
  std::string wildcard;
};

}  // namespace tui
