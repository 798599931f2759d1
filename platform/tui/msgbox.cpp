/*
 * Builds two modal dialogs from stock controls: a text with a row of buttons, and a file picker.
 * The picker's state is a directory and a wildcard, which ReadDirectory turns into the list.
 * HandleEvent copies a newly focused entry to the name line. Valid then judges that line: a
 * directory or pattern changes the state, refills the list and refuses to close, while other
 * non-empty names go on to the base class.
 */
#include "platform/tui/msgbox.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/tui/program.h"

namespace tui {

uint16_t MessageBox(const std::string& text, uint16_t options) {
  static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirm"};
  auto* d = new TDialog(TRect(0, 0, 40, 9), kTitles[options & 3]);
  d->options |= ofCentered;
  d->Insert(new TStaticText(TRect(3, 2, d->size.x - 2, d->size.y - 3), text));
  struct B { uint16_t flag; const char* title; uint16_t command; };
  static const B kButtons[] = {{mfYesButton, "~Y~es", cmYes}, {mfNoButton, "~N~o", cmNo},
                               {mfOKButton, "O~K~", cmOK}, {mfCancelButton, "Cancel", cmCancel}};
  int count = 0;
  for (const B& b : kButtons) count += (options & b.flag) != 0;
  // Each button is 10 columns wide with a gap of 2, and the last has no gap after it: two buttons
  // take 22 of the 40 columns and start at 9.
  int x = (d->size.x - (count * 12 - 2)) / 2;
  bool first = true;
  for (const B& b : kButtons) {
    if (!(options & b.flag)) continue;
    d->Insert(new TButton(TRect(x, d->size.y - 3, x + 10, d->size.y - 1), b.title, b.command,
                          first ? bfDefault : bfNormal));
    first = false;
    x += 12;
  }
  // ExecuteDialog deletes the dialog, so d must not be used or freed after this.
  return Application->ExecuteDialog(d, nullptr);
}

// ---------------------------------------------------------------- TFileDialog

namespace {

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string WithSeparator(std::string dir) {
  // An empty directory stays empty, since a slash alone would mean the root.
  if (!dir.empty() && !platform::IsSeparator(dir.back())) dir += '/';
  return dir;
}

}  // namespace

TFileDialog::TFileDialog(const std::string& aWildcard, const std::string& title,
                         const std::string& inputLabel, uint16_t, uint8_t historyId)
    : TDialog(TRect(0, 0, 49, 19), title), wildcard(aWildcard) {
  options |= ofCentered;
  fileName = new TInputLine(TRect(3, 3, 31, 4), 255);
  fileName->data = aWildcard;
  Insert(fileName);
  Insert(new TLabel(TRect(2, 2, 3 + CStrLen(inputLabel) + 1, 3), inputLabel, fileName));
  Insert(new THistory(TRect(31, 3, 34, 4), fileName, historyId));
  auto* bar = new TScrollBar(TRect(3, 14, 34, 15));
  Insert(bar);
  fileList = new TListBox(TRect(3, 6, 34, 14), 2, nullptr);
  fileList->doubleClickCommand = cmOK;
  Insert(fileList);
  Insert(new TLabel(TRect(2, 5, 8, 6), "~F~iles", fileList));
  Insert(new TButton(TRect(35, 3, 46, 5), "O~K~", cmOK, bfDefault));
  directory = platform::GetEnv()->CurrentDir();
  // Fills fileList from directory, so both must be set before this call.
  ReadDirectory();
  fileName->Select();
}

void TFileDialog::ReadDirectory() {
  std::vector<std::string> names;
  std::vector<platform::FindEntry> dirs, files;
  // Directories are looked up with * instead of the wildcard, so a pattern such as *.txt does not
  // hide them.
  platform::GetEnv()->FindFiles(directory + "*", platform::kAttrDirectory, &dirs);
  for (const auto& e : dirs)
    if ((e.attr & platform::kAttrDirectory) && e.realName != ".") names.push_back(e.realName + "/");
  if (names.empty() || names.front() != "../") names.insert(names.begin(), "../");
  platform::GetEnv()->FindFiles(directory + wildcard, platform::kAttrArchive | platform::kAttrReadOnly, &files);
  for (const auto& e : files)
    if (!(e.attr & platform::kAttrDirectory)) names.push_back(e.realName);
  fileList->NewList(names);
}

std::string TFileDialog::GetFileName() const {
  const std::string& n = fileName->data;
  if (!n.empty() && platform::IsSeparator(n[0])) return n;
  return directory + n;
}

void TFileDialog::HandleEvent(TEvent& event) {
  // Moving in the list shows the entry in the name line.
  int before = fileList->focused;
  // Read before the base class runs, because handling the event may make another control current.
  bool listFocused = current == fileList;
  TDialog::HandleEvent(event);
  if (listFocused && fileList->focused != before && fileList->range > 0) {
    fileName->data = fileList->items[fileList->focused];
    fileName->SelectAll(false);
  }
}

bool TFileDialog::Valid(uint16_t command) {
  if (command == cmCancel || command == cmValid) return TDialog::Valid(command);
  // Covers an entry that has the focus but was never copied to the name line, as when the focus
  // has not moved.
  if (command == cmOK && current == fileList && fileList->range > 0)
    fileName->data = fileList->items[fileList->focused];
  std::string name = fileName->data;
  if (name.empty()) return false;
  std::string full = GetFileName();
  if (platform::DirectoryExists(full) || name.back() == '/' || name == "..") {
    directory = WithSeparator(platform::ExpandPath(full));
    // A path that ends in ".." is folded to its parent.
    std::string d = directory;
    // For example /a/b/../ is cut to /a/b/ and then to /a/, while /../ ends as / because the root
    // has no parent to drop.
    while (d.size() > 3 && d.compare(d.size() - 3, 3, "../") == 0) {
      d.resize(d.size() - 3);
      if (d.size() > 1) d.resize(d.find_last_of('/', d.size() - 2) + 1);
    }
    directory = d;
    fileName->data = wildcard;
    ReadDirectory();
    fileName->Select();
    fileName->SelectAll(true);
    return false;
  }
  if (HasWildcard(name)) {
    wildcard = name;
    ReadDirectory();
    return false;
  }
  return TDialog::Valid(command);
}

}  // namespace tui
