// A program that shows every control of the windowing layer on the real
// terminal, for the tmux-driven test: a dialog of controls, message box,
// progress window, bottom-line message, help dialog and a child run. When
// the dialog ends it writes what each control holds to the file named by
// its first argument; its pid goes to the second.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/tui/controls.h"
#include "platform/tui/lists.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "platform/tui/terminal.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

// DemoApp's status line sends these commands and ControlsDialog::HandleEvent answers them, so a
// new code needs an entry in both.
enum : uint16_t { cmMsgBox = 1001, cmProgress = 1002, cmBottom = 1003, cmChild = 1004 };

// Two digits a byte, high half first: "Hi" becomes 4869. Line breaks and code page bytes in a text
// thus can't upset the result file's one line per control.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: where char is signed, a byte from 80h up would give a negative
  // index into the digits.
  for (unsigned char c : s) out += std::string{d[c >> 4], d[c & 15]};
  return out;
}

// Waits for one key while a synchronous view stays on the screen.
void WaitKey() {
  // Other events are fetched and dropped while waiting. The key that ends the wait is used up here
  // too and doesn't reach the dialog.
  for (;;) {
    TEvent e;
    Application->GetEvent(e);
    if (e.what == evKeyDown) return;
  }
}

class ControlsDialog : public TDialog {
 public:
  // The test walks the controls with Tab in the order they are inserted: name, boxes, radio, list,
  // memo. A new selectable control among them shifts its key strokes.
  ControlsDialog() : TDialog(TRect(0, 0, 78, 21), "Controls") {
    options |= ofCentered;
    kind = WindowKind::kBlue;
    name = new TInputLine(TRect(14, 2, 40, 3), 40);
    Insert(name);
    // The label keeps a link to its control, so the control has to be created first; the same goes
    // for the history button and the list's scroll bar.
    Insert(new TLabel(TRect(2, 2, 13, 3), "~N~ame", name));
    Insert(new THistory(TRect(40, 2, 43, 3), name, 10));
    boxes = new TCheckBoxes(TRect(3, 4, 25, 7), {"~F~irst", "~S~econd", "~T~hird"});
    // The mask has one bit per box, so 0x2 turns off the second. With the first and third checked
    // the value is 1 + 4 = 5.
    boxes->SetButtonState(0x2, false);
    Insert(boxes);
    radio = new TRadioButtons(TRect(27, 4, 43, 7), {"~A~rea", "~B~ytes", "~C~ount"});
    Insert(radio);
    auto* bar = new TScrollBar(TRect(75, 2, 76, 9), true);
    Insert(bar);
    list = new TListBox(TRect(46, 2, 75, 9), 1, bar);
    std::vector<std::string> items;
    // Thirty items in a list seven rows high, so there is something to scroll.
    for (int i = 0; i < 30; ++i) items.push_back("Item " + std::to_string(i));
    list->NewList(items);
    Insert(list);
    memo = new TMemo(TRect(3, 9, 40, 12), nullptr, nullptr, 512);
    memo->options |= ofFramed;
    Insert(memo);
    number = new TNumInputLine(TRect(60, 11, 70, 12), 6, 0, 10000, kNumEmptyIsZero);
    Insert(number);
    Insert(new TLabel(TRect(46, 11, 59, 12), "~D~ays", number));
    // The bytes are code page 866, \r starts a new line and a leading 03h centres it. That literal
    // is split after \x03 because the "ce" of "centred" would otherwise be read as more hex
    // digits.
    Insert(new TStaticText(TRect(3, 14, 75, 16),
                           "Glyphs: \x01 smile, \xC9\xCD\xBB box, \xA0\xA1\xA2 cyrillic\r"
                           "\x03" "centred line"));
    auto* files = new TParamText(TRect(3, 17, 45, 18), "Selected %d files, %d Kb", 2);
    // SetData gets a bare pointer without a length, so the array must hold as many values as the
    // parameter count and the format call for, here two.
    int32_t counts[2] = {3, 1234};
    files->SetData(counts);
    Insert(files);
    Insert(new TButton(TRect(50, 17, 60, 19), "~O~K", cmOK, bfDefault));
    Insert(new TButton(TRect(62, 17, 74, 19), "Cancel", cmCancel, bfNormal));
    // Typing must start in the name line, whichever control was inserted last.
    name->Select();
  }

  void HandleEvent(TEvent& event) override {
    // The base class goes first, so the controls and the closing commands get their turn; only a
    // command still left in the event is handled below.
    TDialog::HandleEvent(event);
    if (event.what != evCommand) return;
    switch (event.message.command) {
      case cmHelp: {
        // Each case marks the command as handled before it starts a wait or a modal loop of its
        // own.
        ClearEvent(event);
        auto* help = new THelpDialog();
        DeskTop->ExecView(help);
        // ExecView only runs the dialog; the caller still owns it.
        delete help;
        break;
      }
      case cmMsgBox:
        ClearEvent(event);
        MessageBox("\x03" "Exit viewer, are you sure?", mfConfirmation | mfYesButton | mfNoButton);
        break;
      case cmProgress: {
        ClearEvent(event);
        // Five of ten gives a bar that is half full.
        TProgressWindow w("Progress", 10, 0x1F);
        w.SetProgress(5);
        WaitKey();
        // The window is a local object, so it must leave Application before the case ends and
        // destroys it.
        Application->Remove(&w);
        break;
      }
      case cmBottom: {
        ClearEvent(event);
        // The message lasts as long as m does: the closing brace of the case brings the status
        // line back.
        TStatusMessage m("Loading ~index~...");
        WaitKey();
        break;
      }
      case cmChild: {
        ClearEvent(event);
        // From here to Resume the terminal belongs to plain output and the child, so no view may
        // draw in between.
        Application->Suspend();
        std::printf("child: type a line\n");
        // Flushed before the child starts, or the prompt could sit in the buffer while head
        // already waits for input.
        std::fflush(stdout);
        platform::RunResult r = RunInForeground("head", {"-n", "1"});
        std::printf("child ended %d\n", r.exitCode);
        // Flushed before Resume, so that the text doesn't land on the redrawn screen.
        std::fflush(stdout);
        Application->Resume();
        break;
      }
      default: break;
    }
  }

  // Kept so that main can read the controls after the dialog ends; it must do so before it deletes
  // the dialog.
  TInputLine* name;
  TCheckBoxes* boxes;
  TRadioButtons* radio;
  TListBox* list;
  TMemo* memo;
  TNumInputLine* number;
};

// Shows the code and shift state of each key it gets, in hexadecimal; "q" ends.
class KeyEcho : public TView {
 public:
  // Without ofSelectable the view could not take the focus, and key events go to the focused view.
  explicit KeyEcho(const TRect& r) : TView(r) { options |= ofSelectable; }
  void Draw() override {
    TDrawBuffer b;
    // The whole row is blanked first, so a shorter text leaves no tail of a longer one.
    b.MoveChar(0, ' ', 0x1F, size.x);
    b.MoveStr(0, text, 0x1F);
    WriteLine(0, 0, size.x, 1, b);
  }
  void HandleEvent(TEvent& e) override {
    if (e.what != evKeyDown) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "KEY %04X/%02X", e.keyDown.keyCode, e.keyDown.shiftState);
    text = buf;
    // Draw reads text, so text is set before this call.
    DrawView();
    // 1071h is the PC code of "q": scan code 10h, character 71h. Ending here makes ExecView in
    // main return.
    if (e.keyDown.keyCode == 0x1071) EndModal(cmOK);
    ClearEvent(e);
  }
  std::string text = "KEYS READY";
};

class DemoApp : public TProgram {
 public:
  using TProgram::TProgram;
  TStatusLine* InitStatusLine(const TRect& r) override {
    // The one definition covers help contexts 0 to FFFFh, that is all of them. The last item has
    // no text and so shows nothing, but its key still works.
    return new TStatusLine(r, {{0, 0xFFFF,
                                {{"~F1~ Help", kbF1, cmHelp},
                                 {"~F2~ Box", kbF2, cmMsgBox},
                                 {"~F3~ Progress", kbF3, cmProgress},
                                 {"~F4~ Bottom", kbF4, cmBottom},
                                 {"~F5~ Child", kbF5, cmChild},
                                 {"", kbAltF6, cmMsgBox}}}});
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Checked before a backend exists, so the usage text goes to an untouched terminal.
  if (argc < 3 || !TerminalAvailable()) {
    std::fprintf(stderr, "usage: tui_demo RESULT PIDFILE (on a terminal)\n");
    return 2;
  }
  // The temporary stream closes at the end of this statement, so the pid is complete on disk
  // before the dialog shows.
  std::ofstream(argv[2]) << getpid() << "\n";
  uint16_t end;
  std::string result;
  if (std::string(argv[1]) == "--keys") {
    // No status line items, so every key reaches the echo.
    struct KeysApp : TProgram {
      using TProgram::TProgram;
      TStatusLine* InitStatusLine(const TRect& r) override { return new TStatusLine(r, {}); }
    };
    TTerminalBackend terminal;
    KeysApp app(&terminal);
    app.InitViews();
    auto* d = new TDialog(TRect(0, 0, 40, 5), "Keys");
    d->Insert(new KeyEcho(TRect(2, 2, 38, 3)));
    DeskTop->ExecView(d);
    delete d;
    return 0;
  }
  {
    // Declared before app, which holds its address, and so destroyed after it. The inner block
    // ends both before the result is written.
    TTerminalBackend terminal;
    DemoApp app(&terminal);
    app.InitViews();
    auto* d = new ControlsDialog();
    end = DeskTop->ExecView(d);
    // GetData fills a plain buffer: 16 bits for the boxes and the radio buttons, 32 for the number
    // line. boxes is a bit mask, radio the index of the chosen button.
    uint16_t boxes = 0, radio = 0;
    d->boxes->GetData(&boxes);
    d->radio->GetData(&radio);
    int32_t number = 0;
    d->number->GetData(&number);
    // Everything is copied into result while the dialog still exists. Cancel is reported in the
    // same way; only the end value differs.
    result = "end=" + std::to_string(end) + "\nname=" + Hex(d->name->data) +
             "\nboxes=" + std::to_string(boxes) + "\nradio=" + std::to_string(radio) +
             "\nlist=" + std::to_string(d->list->focused) + "\nmemo=" + Hex(d->memo->text) +
             "\nnumber=" + std::to_string(number) + "\n";
    delete d;
  }
  std::ofstream(argv[1]) << result;
  return 0;
}
