// Erasing a file with a note on the bottom row, and the copy of the screen
// outside programs write to.
#pragma once

#include <memory>
#include <string>

// Erases the file when it exists, saying so on the bottom row meanwhile.
void EraseFileWithStatus(const std::string& name);

// The screen outside programs write to is the terminal's normal screen,
// which the terminal keeps by itself: capturing and saving copy nothing,
// restoring shows that screen until the next redraw.
struct TTextScreenCopy {
  std::unique_ptr<char[]> Buffer;
};
void CaptureTextScreen(TTextScreenCopy& copy);
void SaveTextScreen(TTextScreenCopy& copy);
void RestoreTextScreen(TTextScreenCopy& copy);
