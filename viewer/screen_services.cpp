#include "viewer/screen_services.h"

#include "platform/env.h"
#include "platform/path.h"
#include "platform/tui/program.h"
#include "viewer/widgets.h"

void EraseFileWithStatus(const std::string& name) {
  TStatusMessage message("");
  if (platform::FileExists(name)) {
    message.SetText("Erasing " + name + "...");
    platform::GetEnv()->Erase(name);  // a failure leaves the file; nothing to report
  }
}

void CaptureTextScreen(TTextScreenCopy& copy) {
  // Only marks the copy as taken; the terminal holds the screen itself.
  if (!copy.Buffer) copy.Buffer = std::make_unique<char[]>(1);
}

void SaveTextScreen(TTextScreenCopy&) {}

void RestoreTextScreen(TTextScreenCopy& copy) {
  if (copy.Buffer && tui::Application) tui::Application->backend->ShowUserScreen();
}
