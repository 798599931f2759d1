// Running other programs from the viewer (the screen given back to the
// terminal meanwhile), the user screen, the viewer chosen for a file, and
// peeking: a file of the base decoded into a temporary file and shown.
#pragma once

#include <string>
#include <vector>

#include "base/index_record.h"
#include "platform/env.h"
#include "viewer/viewer_app.h"

// Runs program with args between the screen's Suspend and Resume, the
// current directory kept. A non-zero exit code is shown on the normal
// screen ("* External program returns ErrorLevel = N") until a key. A
// program that can't be started, or a child ended by a signal, answers a
// DOS error (dosError not 0) and shows no ErrorLevel line.
platform::RunResult ExecWithSwap(TTextScreenCopy& screen, const std::string& program,
                                 const std::vector<std::string>& args);

// A program as a setting of the viewer names it ("less -R", as $PAGER may
// give it): split into words as templates are (blanks separate, quotes
// group, never a shell), the first word is the program, looked for in
// Glimmer's program directory, then along PATH, never in the current
// directory; the further words are its first arguments.
struct TProgramCommand {
  std::string name;               // the program word as written
  std::string path;               // where it was found; empty when nowhere
  std::vector<std::string> args;  // the setting's further words
};
TProgramCommand FindConfiguredProgram(const std::string& setting);

// The text of an error box about a program that could not run: the
// message (centred), and the program's name on a second line.
std::string ProgramErrorText(const std::string& message, const std::string& program);

// The terminal's normal screen, with the last program's output, until a key.
void ShowUserScreen(TTextScreenCopy& screen);

// The hourglass: kept as a flag and the pointer masks (a terminal draws no
// pointer). Calls don't nest: the first Off ends it. Both answer true.
bool BusyCursorOn();
bool BusyCursorOff();
bool BusyCursorShown();

// The mouse as the viewer runs it: started with the mouse kit's graphic
// pointer (its four drawing characters given) only with "Graphic mouse".
// A terminal draws no pointer of its own, so the state is what is kept.
struct TViewerMouse {
  bool running = false;
  bool graphicPointer = false;
  int starts = 0;
};
void StartMouse(bool graphicPointer);
void StopMouse();
const TViewerMouse& ViewerMouse();

// While a program has the screen: the mouse is stopped, and started again
// as it was when the guard goes.
class TMouseDown {
 public:
  TMouseDown() : before_(ViewerMouse()) { StopMouse(); }
  ~TMouseDown() {
    if (before_.running) StartMouse(before_.graphicPointer);
  }
  TMouseDown(const TMouseDown&) = delete;
  TMouseDown& operator=(const TMouseDown&) = delete;

 private:
  const TViewerMouse before_;
};

// The viewer picked from the extension table in a list; both empty when the
// table is empty or the list was cancelled.
void SelectViewer(const std::string& fileName, std::string* viewer, std::string* params);

// "!.!" the file, "!\" its directory, "!!" one "!", "!:" its drive, "!" its
// name without extension; an empty template counts as "!.!". Never cut.
std::string ExpandViewerMacros(const std::string& tmpl, const std::string& fileName);

// The viewer's command: program first, then the template's words with the
// macros expanded inside each word, so a file name stays one argument.
std::vector<std::string> ViewerCommandArgs(const std::string& tmpl, const std::string& fileName);

// A temporary file of the viewer, created exclusively without following a
// link; a leftover of ours is removed first. False when it can't be made.
bool CreateTempFileExclusive(const std::string& path);

// The temporary file of peek: TempPath + "TEMPFILE.$$$" (the merge for
// external decoders is MergedTempFile of decoder_params.h).
std::string PeekTempFile();

// Writes every section file of record, in section order, into the merged file.
bool MergeSectionsForPeek(const TIndexRecord& record);
// The built-in decoding of all sections (from dir) into outName; true when
// the decoder found the file whole.
bool DecodeToTempFile(const TIndexRecord& record, const std::string& outName, const std::string& dir);
// Takes a progress window or wait box off the screen and frees it.
namespace tui { class TView; }
void CloseWindow(tui::TView* window);

// The peek command on a record of the base or a decoded file.
void PeekItem(TViewerState& state, TIndexRecord* record);
