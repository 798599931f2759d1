/*
 * Shows a text file or given lines in a modal scrolling window, coloured by kind of line, and can
 * instead pass a file to the configured viewer or editor. LoadTextFile fills Lines, leaving out
 * uuencoded ones while HideUue is set, and sets the scroll limit; Draw then works from Lines
 * alone. A command that ends the window becomes the result of ViewFile or ViewLines, so a caller
 * can step between sections.
 */
#include "viewer/file_viewer.h"

#include <algorithm>

#include "common/strings.h"
#include "platform/process.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "platform/tui/services.h"
#include "platform/tui/terminal.h"
#include "viewer/busy_cursor.h"
#include "viewer/commands.h"
#include "viewer/external_programs.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;


namespace {

constexpr size_t kLineMax = 255;

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// Does nothing when the setting is empty or its program isn't found. The file goes after the
// setting's own words, so "less -R" runs with -R and then the path.
void RunOutside(TTextScreenCopy& screen, const std::string& setting, const std::string& path) {
  TProgramCommand program = FindConfiguredProgram(setting);
  if (program.path.empty()) return;
  program.args.push_back(path);
  // The text screen is restored before the child starts and saved again before Resume, while its
  // output is still there.
  RestoreTextScreen(screen);
  const TMouseDown mouseDown;
  if (Application) Application->Suspend();
  // In the foreground: Ctrl-C in the viewer or editor stops that program,
  // not Glimmer. Its exit code says nothing to us.
  RunInForeground(program.path, program.args);
  SaveTextScreen(screen);
  if (Application) {
    Application->Resume();
    Application->Redraw();
  }
}

// Takes ownership of the window: it is deleted here, and only the command that ended it survives.
uint16_t RunViewer(TViewerWindow* w) {
  uint16_t r = DeskTop->ExecView(w);
  delete w;
  return r;
}

}  // namespace

// Tests the uuencode rule that the first character is 32 plus the number of data bytes, with four
// characters for three bytes. A line of 61 characters has n = 60, so 45 bytes and the first
// character 77, "M". Ordinary text passes if its length happens to fit, and so does a line of a
// single space. The length must not exceed 256, or n wraps.
bool IsUuLine(const std::string& line) {
  if (line.empty()) return false;
  uint8_t n = static_cast<uint8_t>(line.size() - 1);
  return static_cast<uint8_t>(line[0]) == static_cast<uint8_t>(((n * 3) >> 2) + 32);
}

// The tests run from weak to strong and the last match wins: "* a > b" first gets 0x0E for its
// ">", then 0x0B for the "* ". Moving a line therefore changes colours. Bit 7 of an attribute is
// the blink bit, which is all that separates 0x8C from 0x0C.
uint8_t LineAttribute(const std::string& line, bool blinking) {
  const uint8_t section = blinking ? 0x8C : 0x0C;
  uint8_t attr = 0x07;
  if (line.substr(0, 10).find('>') != std::string::npos) attr = 0x0E;
  if (StartsWith(line, "--- ")) attr = 0x0C;
  if (StartsWith(line, " * Origin: ")) attr = 0x0F;
  if (StartsWith(line, "* ")) attr = 0x0B;
  if (StartsWith(line, "\xFE ")) attr = 0x05;
  if (!line.empty() && line[0] == '\x01') attr = 0x02;
  if (StartsWith(line, "section ")) attr = section;
  if (StartsWith(line, "filetime ")) attr = 0x0D;
  if (StartsWith(line, "comment ")) attr = 0x0D;
  if (StartsWith(line, "sum -r")) attr = section;
  if (StartsWith(line, "{$")) attr = 0x89;
  return attr;
}

// An empty name loads nothing, which lets the window insert the scroller first and ViewLines
// supply its own lines.
TFileScroller::TFileScroller(const TRect& bounds, TScrollBar* h, TScrollBar* v,
                             const std::string& name)
    : TScroller(bounds, h, v) {
  if (!name.empty()) LoadTextFile(name);
}

void TFileScroller::LoadTextFile(const std::string& name) {
  // The whole name: a path cut short would open another file or none.
  BusyCursorOn();
  // The owner is null until the scroller has been inserted, as when the constructor or Load reads
  // the file.
  if (owner) owner->helpCtx = HideUue ? hcViewerHidden : hcViewerShown;
  TStatusMessage message("Loading file: " + name);
  Loaded = true;
  // Set even if opening fails below, so the name is kept for a later reload or Store; Loaded alone
  // tells whether the file was read.
  HasFileName = true;
  FileName = name;
  Lines.clear();
  platform::TextReader in;
  size_t widest = 0;
  if (in.Open(name) != 0) {
    MessageBox("Cannot open file " + name + ".", mfError | mfOKButton);
    Loaded = false;
  } else {
    std::string line;
    // Low memory ends the reading early; the lines read so far are kept and shown, and Loaded
    // stays true.
    while (!LowMemory() && in.ReadLine(&line, kLineMax)) {
      // Measured before the uuencoded lines are dropped, so the horizontal limit is the same
      // whether they are shown or hidden.
      widest = std::max(widest, line.size());
      if (HideUue && IsUuLine(line)) continue;
      Lines.push_back(line);
    }
    in.Close();
  }
  // An empty last line is added in each case, so Lines has an entry even after a failed open.
  Lines.emplace_back();
  SetLimit(static_cast<int>(widest), static_cast<int>(Lines.size()));
  BusyCursorOff();
}

// Reads in exactly the order in which Store writes: bounds, delta, limit, name. The casts to
// int16_t bring back negative values, since -1 is stored as 65535. The scroller has no scroll
// bars, and a stored name makes it read the file again, which replaces the stored limit.
TFileScroller* TFileScroller::Load(platform::BufStream& s) {
  TRect r;
  r.a.x = static_cast<int16_t>(s.ReadWord());
  r.a.y = static_cast<int16_t>(s.ReadWord());
  r.b.x = static_cast<int16_t>(s.ReadWord());
  r.b.y = static_cast<int16_t>(s.ReadWord());
  TPoint delta{static_cast<int16_t>(s.ReadWord()), static_cast<int16_t>(s.ReadWord())};
  TPoint limit{static_cast<int16_t>(s.ReadWord()), static_cast<int16_t>(s.ReadWord())};
  std::string name = s.ReadStr();
  auto* f = new TFileScroller(r, nullptr, nullptr, "");
  f->limit = limit;
  f->delta = delta;
  if (!name.empty()) f->LoadTextFile(name);
  return f;
}

void TFileScroller::Store(platform::BufStream& s) const {
  TRect r = GetBounds();
  for (int v : {r.a.x, r.a.y, r.b.x, r.b.y, delta.x, delta.y, limit.x, limit.y})
    s.WriteWord(static_cast<uint16_t>(v));
  // Lines that came from ViewLines have no file, so an empty name is written and the text itself
  // is not stored.
  s.WriteStr(HasFileName ? FileName : std::string());
}

void TFileScroller::Draw() {
  const bool blinking = ViewerSetup.DisplayOptions & kDisplayBlinking;
  const bool highlight = ViewerSetup.DisplayOptions & kDisplayMsgHighlight;
  const int width = std::min<int>(size.x, TDrawBuffer::kMax);
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    // Fills the whole row first, so short lines and rows past the end of the text show as blanks.
    b.MoveChar(0, ' ', highlight ? 0x07 : 0x1B, width);
    size_t n = static_cast<size_t>(delta.y + y);
    if (n < Lines.size()) {
      const std::string& line = Lines[n];
      std::string text = static_cast<size_t>(delta.x) < line.size()
                             ? line.substr(static_cast<size_t>(delta.x), static_cast<size_t>(width))
                             : std::string();
      // The colour is judged from the whole line, not from the visible part, so it stays the same
      // when the view is scrolled sideways.
      b.MoveStr(0, text, highlight ? LineAttribute(line, blinking) : 0x1B);
      // The check for an empty Highlight is needed: an empty string is found everywhere and the
      // search would never advance.
      if (!line.empty() && !Highlight.empty()) {
        const uint8_t attr = blinking ? 0xAE : 0x2E;
        // Only the line is put in upper case, so Highlight has to be in upper case already to
        // match.
        std::string upper = UpperStr(line);
        for (size_t at = upper.find(Highlight); at != std::string::npos;
             at = upper.find(Highlight, at + Highlight.size())) {
          for (size_t i = 0; i < Highlight.size(); ++i) {
            // Turns a place in the line into a screen column: a match at 10 with delta.x 8 starts
            // in column 2. Characters outside the view are skipped one by one, so a match cut by
            // the edge is still partly marked.
            long col = static_cast<long>(at + i) - delta.x;
            if (col < 0 || col >= width) continue;
            // The character comes from Highlight, so a match appears in upper case whatever the
            // text has.
            b[static_cast<int>(col)] = TCell{static_cast<uint8_t>(Highlight[i]), attr};
          }
        }
      }
    }
    WriteLine(0, y, size.x, 1, b);
  }
}

void TFileScroller::HandleEvent(TEvent& event) {
  TScroller::HandleEvent(event);
  if (event.what != evCommand) return;
  switch (event.message.command) {
    case cmHideUue:
      if (!HasFileName) return;  // given lines have no file to reload
      HideUue = !HideUue;
      // Hidden lines are not kept in memory, so switching means reading the file again. The view
      // returns to the top because the line numbers have changed.
      LoadTextFile(FileName);
      ScrollTo(0, 0);
      DrawView();
      ClearEvent(event);
      break;
    case cmOK:
    case cmNextSection:
    case cmPrevSection:
      EndModal(event.message.command);
      ClearEvent(event);
      break;
    default:
      break;
  }
}

void TFileScroller::SetState(uint16_t aState, bool enable) {
  TScroller::SetState(aState, enable);
  // The layer has no exposed state; becoming visible is the moment the
  // scroll bars must follow the limit again.
  if (aState & sfVisible && enable) SetLimit(limit.x, limit.y);
}

// After a failed load only cmCancel is accepted.
bool TFileScroller::Valid(uint16_t command) {
  return command == cmCancel || Loaded;
}

TViewerWindow::TViewerWindow(const TRect& bounds, const std::string& title)
    : TDialog(bounds, title) {
  kind = WindowKind::kCyan;
  helpCtx = hcViewerShown;
  TRect r = GetExtent();
  auto* v = new TScrollBar(TRect(r.b.x - 1, r.a.y, r.b.x, r.b.y), true);
  Insert(v);
  auto* h = new TScrollBar(TRect(r.a.x + 1, r.b.y - 1, r.b.x - 2, r.b.y), true);
  Insert(h);
  r.b.x -= 1;
  Scroller = new TFileScroller(r, h, v, "");
  Insert(Scroller);
  // Loaded only after the scroller has been inserted, so that it can set this window's help
  // context. The title is also the path of the file.
  if (!title.empty()) Scroller->LoadTextFile(title);
}

uint16_t ViewFile(const std::string& path, const std::string& highlight) {
  auto* w = new TViewerWindow(DeskTop->GetExtent(), path);
  w->Scroller->Highlight = highlight;
  return RunViewer(w);
}

uint16_t ViewLines(TLineCollection lines, const std::string& highlight) {
  auto* w = new TViewerWindow(DeskTop->GetExtent(), "");
  w->Scroller->Highlight = highlight;
  w->Scroller->Lines = std::move(lines);
  // The width is fixed at 100 columns and not measured, and no empty last line is added as it is
  // for files.
  w->Scroller->SetLimit(100, static_cast<int>(w->Scroller->Lines.size()));
  // Needed because no file was loaded: without it, Valid would refuse commands other than
  // cmCancel.
  w->Scroller->Loaded = true;
  return RunViewer(w);
}

void RunExternalViewer(TTextScreenCopy& screen, const std::string& path) {
  RunOutside(screen, ViewerSetup.MsgViewer, path);
}

void RunExternalEditor(TTextScreenCopy& screen, const std::string& path) {
  RunOutside(screen, ViewerSetup.Editor, path);
}
