#include "viewer/glimmer.h"

#include <cstdlib>
#include <utility>

#include "base/queue_file.h"
#include "common/console.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/format.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/tui/colors.h"
#include "platform/tui/msgbox.h"
#include "platform/tui/services.h"
#include "platform/tui/terminal.h"
#include "viewer/busy_cursor.h"
#include "viewer/change_commands.h"
#include "viewer/commands.h"
#include "viewer/look_commands.h"
#include "viewer/repost_request.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

constexpr uint8_t kTopLineColor = 0x74;
constexpr uint8_t kNoticeColor = 0x75;
constexpr int kNoticeWidth = 28;
constexpr uint8_t kClosingColor = 0x1A;  // light green on blue

std::string ConsoleBanner() {
  return std::string("* ") + kViewerProduct + " " + kMakerNotice + " Viewer part.";
}

}  // namespace

// ---------------------------------------------------------------- banners

TBannerText::TBannerText(const TRect& bounds, const std::string& text, uint8_t color)
    : TStaticText(bounds, text), Color(color) {
  options |= ofPreProcess;
  eventMask = evMouse;
}

void TBannerText::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', Color, size.x);
  b.MoveStr(0, text.substr(0, static_cast<size_t>(size.x)), Color);
  for (int y = 0; y < size.y; ++y) WriteLine(0, y, size.x, 1, b);
}

void TBannerText::HandleEvent(TEvent& event) {
  if (event.what == evMouseDown && event.mouse.doubleClick)
    PutEvent(TEvent::Command(cmAbout));
  TStaticText::HandleEvent(event);
}

// ---------------------------------------------------------------- status line

std::vector<TStatusDef> ViewerStatusDefs() {
  const std::string enter = "~\x11\xD9~ View";
  std::vector<TStatusItem> viewer = {{"~Esc~ Close", kbAltX, cmClose},
                                     {"", kbF3, cmOK},
                                     {"", kbF10, cmClose},
                                     {"~F2~ Hide uue", kbF2, cmHideUue},
                                     {"~Enter~ Peek", kbEnter, cmOK},
                                     {"~C-Left~ Prev", kbCtrlLeft, cmPrevSection},
                                     {"~C-Right~ Next", kbCtrlRight, cmNextSection}};
  std::vector<TStatusItem> hidden = viewer;
  hidden[3].text = "~F2~ Show uue";
  return {
      {0, 1, {{"~Esc~ Close", kbEsc, cmClose}}},
      {hcBaseList, hcBaseList,
       {{"~Esc~ Quit", kbEsc, cmClose},
        {"~F2~ Prms", kbF2, cmDisplayParams},
        {"~F3~ Peek", kbF3, cmPeek},
        {"~F4~ Sect", kbF4, cmSections},
        {"~F6~ Dec", kbF6, cmDecodeTo},
        {"~F7~ Search", kbF7, cmSearchFiles},
        {"~F8~ Del", kbF8, cmDeleteFiles},
        {"~F9~ Stp", kbF9, cmOptions},
        {enter, kbEnter, cmView},
        {"", kbF1, cmHelp},
        {"", kbDel, cmDeleteFiles},
        {"", kbIns, cmToggleNext},
        {"", kbCtrlIns, cmToggleNext},
        {"", kbGrayPlus, cmSelectByMask},
        {"", kbGrayMinus, cmUnselectAll},
        {"", kbGrayStar, cmSelectAll},
        {"", kbF10, cmClose},
        {"", kbTab, cmCommentMode}}},
      {hcBaseListAlt, hcBaseListAlt,
       {{"", kbAltSpace, cmAbout},
        {"~F4~ Write to...", kbAltF4, cmWriteTo},
        {"~F5~ Scrn", kbAltF5, cmUserScreen},
        {"~F6~ Decode batch", kbAltF6, cmDecodeBatch},
        {"~F7~ Dupes", kbAltF7, cmSearchDupes},
        {"~F9~ Reset", kbAltF9, cmResetStatus},
        {"~F~ Freeze", kbAltF, cmFreeze},
        {"~X~ Exit", kbAltX, cmClose}}},
      {hcBaseListShift, hcBaseListShift,
       {{"~F2~ Edit comment", kbShiftF2, cmEditComment},
        {"~F3~ Force comment", kbShiftF3, cmForceComment},
        {"", kbShiftF4, cmToggleTotal},
        {"~F9~ Save setup", kbShiftF9, cmSaveSetup}}},
      {0x2000, 0x3999,
       {{"~Esc~ Close", kbAltX, cmClose},
        {"~F2~ Repost request", kbF2, cmRepostRequest},
        {"~F3~ Section dupes", kbF3, cmSectionDupes},
        {"~F4~ Edit", kbF4, cmEditSection},
        {"~F9~ Setup RR", kbF9, cmRepostSetup},
        {"", kbF10, cmClose},
        {"~Enter~ View section", kbEnter, cmViewSection},
        {"", kbDel, cmDeleteFiles}}},
      {0x4000, 0x4999,
       {{"~Esc~ Close", kbAltX, cmClose},
        {"", kbF10, cmClose},
        {"~Enter~ View dupe", kbEnter, cmViewDupe}}},
      {hcViewerShown, hcViewerShown, viewer},
      {hcViewerHidden, 0xFFFF, hidden},
      {hcOkCancel, hcOkCancel + 1,
       {{"~Enter~ - Ok", kbEnter, cmOK}, {"~Esc~ - Cancel", kbEsc, cmCancel}}},
  };
}

// ---------------------------------------------------------------- application

TViewerApp::TViewerApp(TBackend* backend, TViewerState state)
    : TProgram(backend), State(std::move(state)) {
  SetNcPalette(ViewerConfig.Palette == kPaletteNC);
}

TStatusLine* TViewerApp::InitStatusLine(const TRect& bounds) {
  return new TStatusLine(bounds, ViewerStatusDefs());
}

void TViewerApp::HandleEvent(TEvent& event) {
  if (event.what == evCommand && event.message.command == cmSaveCurrent && ListDialog)
    Message(ListDialog, evCommand, cmSaveCurrent, this);
  if (event.what == evCommand && event.message.command == cmSaveIndex && event.message.infoPtr)
    SaveIndexItem(State.change, static_cast<TIndexRecord*>(event.message.infoPtr));
  TProgram::HandleEvent(event);
}

void TViewerApp::Idle() {
  if (State.testRunError) throw RuntimeError{std::exchange(State.testRunError, 0)};
  if (ViewerSetup.Options & kOptReleaseTimeSlices) ReleaseTimeSlice();
  TProgram::Idle();
}

void TViewerApp::RunInteractive() {
  const int w = size.x;
  // Across the top line, and at its right end, whatever the terminal's width.
  auto* top = new TBannerText(TRect(0, 0, w, 1), kViewerTopLine, kTopLineColor);
  top->growMode = gfGrowHiX;
  Insert(top);
  auto* notice = new TBannerText(TRect(w - kNoticeWidth, 0, w, 1), kMakerNotice, kNoticeColor);
  notice->growMode = gfGrowLoX | gfGrowHiX;
  Insert(notice);
  if (ViewerConfig.DecoderName.empty())
    MessageBox("External decoder not found: " + State.configuredDecoder, mfWarning | mfOKButton);
  Redraw();
  RunBaseList(*this);
}

// ---------------------------------------------------------------- loading on the screen

void TScreenLoadingUi::Begin(const std::string& title, const std::string& text) {
  End();
  box_ = new TWaitBox(title, text);
  app_.Flush();
}

void TScreenLoadingUi::ShowName(const std::string& name) {
  if (message_) message_->SetText(name);
  else message_ = std::make_unique<TStatusMessage>(name);
  app_.Flush();
}

bool TScreenLoadingUi::EscPending() {
  TEvent e;
  return app_.backend->GetEvent(&e, false) && e.what == evKeyDown && e.keyDown.keyCode == kbEsc;
}

void TScreenLoadingUi::End() {
  message_.reset();
  if (box_ && DeskTop) DeskTop->Destroy(box_);
  box_ = nullptr;
}

void TScreenLoadingUi::Aborted() {
  MessageBox("\x03Loading aborted by user!", mfInformation | mfOKButton);
}

// ---------------------------------------------------------------- main loop

void RunBaseList(TViewerApp& app) {
  if (app.State.setupMissing) {
    MessageBox("\x03Program misconfigured. Please check the options and save setup!",
               mfInformation | mfOKButton);
    app.PutEvent(TEvent::Command(cmOptions));
  }
  uint16_t result;
  do {
    app.State.checkLostLinks = (ViewerSetup.Options & kOptCheckLostLinks) != 0;
    const std::string flag = "_space_.vld";
    if (platform::FileExists(flag) || platform::FileExists(ViewerConfig.FlagsPath + flag)) {
      if (MessageBox("\x03Out of space flag detected! Do you wish to erase it?",
                     mfInformation | mfYesButton | mfNoButton) == cmYes)
        EraseFileWithStatus(ViewerConfig.FlagsPath + flag);
    }
    std::unique_ptr<TBaseCollection> view;
    {
      TScreenLoadingUi ui(app);
      view = LoadBase(app.State, &ui);
    }
    auto* dialog = new TBaseListDialog(app.State, "Base: " + ViewerConfig.UuePath);
    app.ListDialog = dialog;
    TBaseListRec rec{view.release(), 0};
    result = app.ExecuteDialog(dialog, &rec);
    app.ListDialog = nullptr;
    if (ViewerSetup.Options & kOptFastIndexLoading) WriteBaseCache(app.State);
    app.State.records.clear();
    app.State.selection = {};
  } while (result == cmOK);
}

// ---------------------------------------------------------------- program

std::string GlimmerErrorText(int errorNumber, uint32_t address) {
  return platform::Format("Glimmer error: Runtime error %d at %08x",
                          {errorNumber, static_cast<unsigned>(address)});
}

void ViewerExitProc() {
  platform::ConsoleSetAttr(kColorError);
  platform::ConsoleClearScreen();
}

namespace {

void GlimmerBody() {
  // The viewer writes its error line and no error log.
  Settings.Debug = 0;
  // A run-time error or a fatal signal: the error line on a screen cleared
  // in light red.
  SetRuntimeErrorText(GlimmerErrorText, ViewerExitProc);
  platform::Env* env = platform::GetEnv();
  TViewerState state;
  state.testRunError = std::atoi(env->GetVar("VELDRIM_TEST_RUNERROR").c_str());
  const std::string home = env->ProgramDir();
  state.baseCachePath = home + "uu_base.ndx";
  state.decodedCachePath = home + "decoded.ndx";
  state.akaMatchPath = home + "akamatch.stp";

  platform::ConsoleWrite(ConsoleBanner() + "\r\n\xFE Loading configuration file...\r\n");
  ViewerConfig.UuePath.clear();
  ViewerConfig.TempPath = env->GetVar("TEMP");
  if (!ViewerConfig.TempPath.empty()) ViewerConfig.TempPath = EnsureBackslash(ViewerConfig.TempPath);
  ViewerExtTable.clear();
  state.setupPath = home + "GLIMMER.STP";
  state.configPath = home + "VELDRIM.CFG";
  ReadViewerConfig(state.configPath);
  SetQueueDir(ViewerConfig.DescriptionDir);
  if (!ViewerConfig.TempPath.empty()) ViewerConfig.TempPath = EnsureBackslash(ViewerConfig.TempPath);
  state.configuredDecoder = ViewerConfig.DecoderName;
  // Our own directory, then PATH: a decoder dropped into the current
  // directory is not run.
  ViewerConfig.DecoderName = platform::FindProgram(ViewerConfig.DecoderName, home);
  // A node without a setup file starts with the programs its user has.
  ViewerSetup = DefaultViewerSetup();
  state.setupMissing = LoadSetup(state.setupPath);
  if (!ViewerSetup.NetmailPath.empty()) RemoveStaleRepostTemps(ViewerSetup.NetmailPath);
  platform::ConsoleWrite("\xFE Loading & checking extensions...\r\n");
  LoadViewerExtensions();
  StartMouse((ViewerSetup.Options & kOptGraphicMouse) != 0);
  CaptureTextScreen(state.dosScreen);

  if (!TerminalAvailable()) Fatal("Glimmer needs a terminal.");
  const std::string setupPath = state.setupPath;
  {
    // Leaving this block, also by a run-time error, gives the terminal back.
    TTerminalBackend backend;
    TViewerApp app(&backend, std::move(state));
    app.InitViews();
    app.RunInteractive();
  }
  if (ViewerSetup.Options & kOptSaveOnExit) SaveSetup(setupPath);

  platform::ConsoleSetAttr(kClosingColor);
  platform::ConsoleWrite(ConsoleBanner());
  platform::ConsoleClearEol();
  platform::ConsoleSetAttr(0x07);
  platform::ConsoleWrite("\r\n");
}

}  // namespace

void GlimmerMain() {
  // A run-time error unwinds through the block that holds the terminal, so
  // the full screen is left before RunMain reports it.
  GlimmerBody();
}
