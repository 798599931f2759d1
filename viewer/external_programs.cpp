#include "viewer/external_programs.h"

#include <algorithm>
#include <memory>

#include "base/queue_file.h"
#include "base/section_join.h"
#include "common/strings.h"
#include "common/console.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/stream.h"
#include "platform/tui/lists.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "platform/tui/services.h"
#include "platform/tui/terminal.h"
#include "viewer/commands.h"
#include "viewer/decoder_params.h"
#include "viewer/screen_services.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

constexpr int32_t kConfirmDecodeError = 0x02;

void WaitForKey();

}  // namespace

void CloseWindow(TView* window) {
  if (!window) return;
  if (window->owner) window->owner->Destroy(window);
  else delete window;
}

namespace {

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
  const TMouseDown mouseDown;
  if (Application) Application->Suspend();
  platform::RunResult r = RunInForeground(program, args);
  // A signal is no error level: the run failed.
  if (r.signaled && r.dosError == 0) r.dosError = platform::kDosGeneralFailure;
  const bool report = r.dosError == 0 && r.exitCode != 0;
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

// ---------------------------------------------------------------- hourglass

namespace {
bool busyOn = false;
TMouseMasks savedMasks;
const TMouseMasks& HourglassMasks() {
  static const TMouseMasks masks = [] {
    TMouseMasks m;
    m.screen = {0xFF, 0x00, 0x00, 0x81, 0x81, 0x81, 0x81, 0xC3,
                0xC3, 0x81, 0x81, 0x81, 0x81, 0x00, 0xFF, 0xFF};
    m.cursor = {0x00, 0x00, 0xFF, 0x42, 0x42, 0x7E, 0x7E, 0x3C,
                0x24, 0x42, 0x5A, 0x7E, 0x7E, 0xFF, 0x00, 0x00};
    return m;
  }();
  return masks;
}
}  // namespace

bool BusyCursorOn() {
  if (!busyOn) {
    busyOn = true;
    savedMasks = GMouseGetMasks();
    GMouseSetMasks(HourglassMasks());
  }
  return true;
}

bool BusyCursorOff() {
  if (busyOn) {
    busyOn = false;
    GMouseSetMasks(savedMasks);
  }
  return true;
}

bool BusyCursorShown() { return busyOn; }

// ---------------------------------------------------------------- mouse

namespace {
TViewerMouse mouse;
}

void StartMouse(bool graphicPointer) {
  mouse.running = true;
  mouse.graphicPointer = graphicPointer;
  ++mouse.starts;
  if (graphicPointer) GMouseSetPointerChars(197, 198, 204, 206);
}

void StopMouse() {
  mouse.running = false;
  mouse.graphicPointer = false;
}

const TViewerMouse& ViewerMouse() { return mouse; }

// ---------------------------------------------------------------- viewer choice

namespace {

// The table's viewers, each program once with the first line naming it.
std::vector<const TViewerExtItem*> ViewerChoices() {
  std::vector<const TViewerExtItem*> items;
  for (const auto& item : ViewerExtTable) {
    auto at = std::lower_bound(items.begin(), items.end(), item->Viewer,
                               [](const TViewerExtItem* a, const std::string& v) { return a->Viewer < v; });
    if (at != items.end() && (*at)->Viewer == item->Viewer) continue;
    items.insert(at, item.get());
  }
  return items;
}

class TViewerSelectList : public TListBox {
 public:
  TViewerSelectList(const TRect& bounds, TScrollBar* bar) : TListBox(bounds, 1, bar) {}
  void HandleEvent(TEvent& event) override {
    if ((event.what == evKeyDown && event.keyDown.keyCode == kbEnter) ||
        (event.what == evMouseDown && event.mouse.doubleClick)) {
      PutEvent(TEvent::Command(cmOK));
    }
    TListBox::HandleEvent(event);
  }
};

}  // namespace

void SelectViewer(const std::string& fileName, std::string* viewer, std::string* params) {
  viewer->clear();
  params->clear();
  const std::vector<const TViewerExtItem*> items = ViewerChoices();
  if (items.empty() || !Application) return;
  TRect r(0, 0, 70, 15);
  auto* dialog = new TDialog(r, "Select viewer for '" + fileName + "'");
  dialog->options |= ofCentered;
  dialog->helpCtx = hcOkCancel;
  auto* bar = new TScrollBar(TRect(68, 1, 69, 14), true);
  dialog->Insert(bar);
  auto* list = new TViewerSelectList(TRect(1, 1, 68, 14), bar);
  std::vector<std::string> texts;
  for (const TViewerExtItem* item : items)
    texts.push_back(platform::Format("%-3s  %-s", {item->Ext, item->Viewer}));
  dialog->Insert(list);
  TListBoxRec rec{&texts, static_cast<uint16_t>(ViewerSetup.LastViewer >= 0 &&
                                                        ViewerSetup.LastViewer < static_cast<int32_t>(items.size())
                                                    ? ViewerSetup.LastViewer
                                                    : 0)};
  list->Select();
  if (Application->ExecuteDialog(dialog, &rec) == cmOK && rec.selection < items.size()) {
    *viewer = items[rec.selection]->Viewer;
    *params = items[rec.selection]->Params;
    ViewerSetup.LastViewer = rec.selection;
  }
}

std::string ExpandViewerMacros(const std::string& tmpl, const std::string& fileName) {
  const std::string t = tmpl.empty() ? "!.!" : tmpl;
  const std::string dir = DirPart(fileName);
  std::string name = FileNamePart(fileName);
  size_t dot = 0;
  if (FindExtension(name, &dot)) name.resize(dot);
  std::string out;
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 3, "!.!") == 0) {
      out += fileName;
      i += 3;
    } else if (t.compare(i, 2, "!\\") == 0) {
      out += dir;
      i += 2;
    } else if (t.compare(i, 2, "!!") == 0) {
      out += '!';
      i += 2;
    } else if (t.compare(i, 2, "!:") == 0) {
      out += dir.substr(0, 2);
      i += 2;
    } else if (t[i] == '!') {
      out += name;
      i += 1;
    } else {
      out += t[i++];
    }
  }
  return out;
}

std::vector<std::string> ViewerCommandArgs(const std::string& tmpl, const std::string& fileName) {
  std::vector<std::string> words = platform::SplitCommandLine(tmpl);
  if (words.empty()) words.push_back("!.!");
  std::vector<std::string> args;
  for (const std::string& w : words) args.push_back(ExpandViewerMacros(w, fileName));
  return args;
}

// ---------------------------------------------------------------- temporary files

bool CreateTempFileExclusive(const std::string& path) {
  platform::RemoveLeftover(path);
  std::unique_ptr<platform::File> f;
  if (platform::GetEnv()->Open(path, platform::OpenMode::kCreateNew, &f) != platform::kDosOk)
    return false;
  return f->Close() == platform::kDosOk;
}

std::string PeekTempFile() { return ViewerConfig.TempPath + "TEMPFILE.$$$"; }

namespace {

// A stream over a fresh temporary file of ours, made exclusively.
std::unique_ptr<platform::BufStream> OpenTempStream(const std::string& path, size_t bufSize) {
  platform::RemoveLeftover(path);
  auto s = std::make_unique<platform::BufStream>(path, platform::OpenMode::kCreateNew, bufSize);
  if (!s->Ok()) return nullptr;
  return s;
}

}  // namespace

bool MergeSectionsForPeek(const TIndexRecord& record) {
  const int32_t count = static_cast<int32_t>(record.Sections.size());
  auto* progress = new TProgressWindow("Merging sections...", count, kProgressBar);
  bool ok = false;
  if (auto out = OpenTempStream(MergedTempFile(), 32768)) {
    // A section that can't be read is left out; the peek shows what there is.
    JoinSections(
        record, ViewerConfig.UuePath, *out,
        [progress](size_t n, size_t) { progress->SetProgress(static_cast<int32_t>(n)); }, 16384,
        TJoinReadError::kSkipSection);
    ok = out->Close();
  }
  CloseWindow(progress);
  return ok;
}

bool DecodeToTempFile(const TIndexRecord& record, const std::string& outName, const std::string& dir) {
  const int32_t count = static_cast<int32_t>(record.Sections.size());
  auto* progress = new TProgressWindow("Decoding...", count, kProgressBar);
  auto out = OpenTempStream(outName, 49152);
  bool ok = false;
  if (out) {
    // The partial file stays: the caller may offer to view it anyway.
    ok = DecodeSections(record, dir, *out, [progress](size_t n, size_t) {
           progress->SetProgress(static_cast<int32_t>(n));
         }).Ok;
    ok = out->Close() && ok;
  }
  CloseWindow(progress);
  return ok;
}

void PeekItem(TViewerState& state, TIndexRecord* record) {
  if (!record) return;
  const std::string temp = PeekTempFile();
  std::string out, choiceName;
  bool decoded = false;
  auto* decodedRecord = dynamic_cast<TDecodedRecord*>(record);
  if (!decodedRecord) {
    if (record->ErrorLevel != 0 &&
        MessageBox(platform::Format("\x03" "File %s already contains an error #%d. Peek it anyway?",
                                    {record->FileName, record->ErrorLevel}),
                   mfWarning | mfYesButton | mfNoButton) != cmYes)
      return;
    if (const TSectionRecord* first = record->FindSection(1)) {
      const bool builtInFirst = ViewerSetup.Options & kOptBuiltInDecoderFirst;
      if (builtInFirst) {
        BusyCursorOn();
        decoded = DecodeToTempFile(*record, temp, ViewerConfig.UuePath);
        BusyCursorOff();
      }
      if (!decoded && (!builtInFirst || (ViewerSetup.Options & kOptTryExternalOnFail))) {
        if (ViewerConfig.MergeFirst) MergeSectionsForPeek(*record);
        const std::string s = ViewerConfig.UuePath + first->FileName;
        const std::string a = ViewerConfig.UuePath + first->FileName.substr(0, 5);
        // The decoder writes the file itself: only a leftover is cleared.
        platform::GetEnv()->Erase(temp);
        const platform::RunResult r =
            ExecWithSwap(state.dosScreen, ViewerConfig.DecoderName,
                         ExpandDecoderParams(platform::ResolveHostPath(s), platform::ResolveHostPath(temp),
                                             platform::ResolveHostPath(a)));
        if (r.dosError != 0) {
          // Not found at start-up: the name as configured.
          std::string name = ViewerConfig.DecoderName;
          if (name.empty()) name = state.configuredDecoder;
          MessageBox(ProgramErrorText("Error running decoder!", name), mfError | mfOKButton);
          return;
        }
        decoded = r.exitCode == 0;
        if (ViewerConfig.MergeFirst) EraseFileWithStatus(MergedTempFile());
      }
    }
    out = temp;
    choiceName = record->FileName;
  } else {
    out = decodedRecord->DecodedPath;
    if (out.empty()) return;
    decoded = true;
    choiceName = decodedRecord->Extension.empty() ? out : "." + decodedRecord->Extension;
  }
  if (!(ViewerSetup.Confirmations & kConfirmDecodeError)) decoded = true;
  if (!decoded &&
      MessageBox("\x03" "Decoding error, run viewer anyway? (remember, that viewer may fail!)",
                 mfWarning | mfYesButton | mfNoButton) != cmYes) {
    if (!decodedRecord) EraseFileWithStatus(temp);
    return;
  }
  if (!platform::FileExists(out)) {
    MessageBox(platform::Format("\x03" "Error decoding file %s!", {record->FileName}), mfWarning | mfOKButton);
  } else {
    std::string viewer, params;
    if (ViewerSetup.Options & kOptManualViewerSelect) SelectViewer(choiceName, &viewer, &params);
    else FindViewerForFile(choiceName, &viewer, &params);
    if (!viewer.empty()) {
      // The message viewer may come with arguments of its own ("less -R").
      const TProgramCommand program = FindConfiguredProgram(viewer);
      std::vector<std::string> args = program.args;
      for (std::string& a : ViewerCommandArgs(params, platform::ResolveHostPath(out))) args.push_back(std::move(a));
      platform::RunResult r;
      r.dosError = platform::kDosFileNotFound;
      if (!program.path.empty()) r = ExecWithSwap(state.dosScreen, program.path, args);
      if (r.dosError != 0) {
        MessageBox(ProgramErrorText("Error running viewer!", program.name.empty() ? viewer : program.name),
                   mfError | mfOKButton);
        if (ViewerConfig.MergeFirst) EraseFileWithStatus(MergedTempFile());
      }
    }
  }
  EraseFileWithStatus(temp);
}
