/*
 * Turns a record of the base into a temporary file and hands that file to a viewer program; a
 * record that is already decoded goes to the viewer from its own path. PeekItem drives the work:
 * it tries the built-in decoder, the external one or both in turn, asks the user about errors,
 * then picks and starts the viewer. Both decoders write to the path PeekTempFile gives, and a
 * leftover there is cleared before either starts. The merged file is a second temporary, made just
 * for the external decoder.
 */
#include "viewer/peek.h"

#include <memory>

#include "base/queue_file.h"
#include "base/section_join.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "platform/stream.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/program.h"
#include "viewer/busy_cursor.h"
#include "viewer/decoder_params.h"
#include "viewer/external_programs.h"
#include "viewer/screen_services.h"
#include "viewer/viewer_choice.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

constexpr int32_t kConfirmDecodeError = 0x02;

}  // namespace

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
    // Skipped sections don't count against the result: true means that the stream was opened and
    // closed without error, not that every section is in it.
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
    // Close stands first so that it runs even after a failed decoding; with the operands swapped,
    // the short circuit would pass it over.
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
    // The message literal is split after \x03 because a hex escape takes in all the hex digits
    // that follow it, and the F of "File" is one.
    if (record->ErrorLevel != 0 &&
        MessageBox(platform::Format("\x03" "File %s already contains an error #%d. Peek it anyway?",
                                    {record->FileName, record->ErrorLevel}),
                   mfWarning | mfYesButton | mfNoButton) != cmYes)
      return;
    // Without section 1 neither decoder runs: decoded stays false, and the checks after this block
    // deal with it.
    if (const TSectionRecord* first = record->FindSection(1)) {
      const bool builtInFirst = ViewerSetup.Options & kOptBuiltInDecoderFirst;
      if (builtInFirst) {
        BusyCursorOn();
        decoded = DecodeToTempFile(*record, temp, ViewerConfig.UuePath);
        BusyCursorOff();
      }
      // With the built-in decoder first, the external one needs both a failure and
      // kOptTryExternalOnFail; otherwise the external one is the only decoder used.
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
        // A nonzero dosError means the decoder could not be run, which ends the peek; one that ran
        // and failed shows in exitCode and still leads to the question below.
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
    // The viewer is chosen by this name: an Extension of "ZIP" gives ".ZIP", and without an
    // extension the whole path is used.
    choiceName = decodedRecord->Extension.empty() ? out : "." + decodedRecord->Extension;
  }
  // With this confirmation switched off a failed decoding counts as good, so the viewer gets
  // whatever was written.
  if (!(ViewerSetup.Confirmations & kConfirmDecodeError)) decoded = true;
  if (!decoded &&
      MessageBox("\x03" "Decoding error, run viewer anyway? (remember, that viewer may fail!)",
                 mfWarning | mfYesButton | mfNoButton) != cmYes) {
    if (!decodedRecord) EraseFileWithStatus(temp);
    return;
  }
  // Asked even when decoded is true, since an external decoder can return 0 without having written
  // the file, and the line above the question can set the flag too.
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
      // Preset to a failure, so that a viewer with no program path skips ExecWithSwap and still
      // reaches the error box.
      r.dosError = platform::kDosFileNotFound;
      if (!program.path.empty()) r = ExecWithSwap(state.dosScreen, program.path, args);
      if (r.dosError != 0) {
        MessageBox(ProgramErrorText("Error running viewer!", program.name.empty() ? viewer : program.name),
                   mfError | mfOKButton);
        if (ViewerConfig.MergeFirst) EraseFileWithStatus(MergedTempFile());
      }
    }
  }
  // This erases the name from PeekTempFile, not out, so the file of a decoded record is kept.
  EraseFileWithStatus(temp);
}
