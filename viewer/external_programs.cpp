/*
 * Hands the terminal to another program and takes it back, resolves the programs named in
 * settings, and shows the user screen. ExecWithSwap suspends the application, runs the child,
 * saves the text screen and resumes, in that order, so the saved copy holds the child's output.
 */
#include "viewer/external_programs.h"

#include "common/strings.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/tui/program.h"
#include "platform/tui/terminal.h"
#include "viewer/busy_cursor.h"
#include "viewer/screen_services.h"

using namespace tui;

namespace {

// Returns at once without an application, and also when the backend has no more events, so it
// can't loop forever.
void WaitForKey() {
  if (!Application) return;
  TEvent e;
  do {
    if (!Application->backend->GetEvent(&e, true)) return;
  } while (e.what != evKeyDown);
}

}  // namespace

platform::RunResult ExecWithSwap(TTextScreenCopy& screen, const std::string& program,
                                 const std::vector<std::string>& args) {
  platform::Env* env = platform::GetEnv();
  const std::string dir = env->CurrentDir();
  // Lives until the function returns, so the mouse comes back only after the application has
  // resumed.
  const TMouseDown mouseDown;
  if (Application) Application->Suspend();
  platform::RunResult r = RunInForeground(program, args);
  // A signal is no error level: the run failed.
  if (r.signaled && r.dosError == 0) r.dosError = platform::kDosGeneralFailure;
  const bool report = r.dosError == 0 && r.exitCode != 0;
  // Written while the application is still suspended and before the screen is saved, so the line
  // is part of the copy.
  if (report) platform::ConsoleWrite(platform::Format("\r\n\n* External program returns ErrorLevel = %d\r\n", {r.exitCode}));
  SaveTextScreen(screen);
  if (Application) {
    Application->Resume();
    if (report) {
      Application->backend->ShowUserScreen();
      WaitForKey();
      Application->Redraw();
      Application->Flush();
    }
  }
  env->ChangeDir(dir);
  return r;
}

TProgramCommand FindConfiguredProgram(const std::string& setting) {
  TProgramCommand c;
  std::vector<std::string> words = platform::SplitCommandLine(setting);
  if (words.empty()) return c;
  c.name = words.front();
  c.args.assign(words.begin() + 1, words.end());
  // An empty path means not found; name and args stay filled, so the caller can still name the
  // program in its message.
  c.path = platform::FindProgram(c.name, platform::GetEnv()->ProgramDir());
  return c;
}

std::string ProgramErrorText(const std::string& message, const std::string& program) {
  return "\x03" + message + "\r\x03" + program;
}

void ShowUserScreen(TTextScreenCopy& screen) {
  RestoreTextScreen(screen);
  WaitForKey();
  if (Application) {
    Application->Redraw();
    Application->Flush();
  }
}
