// A program on the in-memory back end for the layer's tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/tui/backend.h"
#include "platform/tui/program.h"

namespace tui::testing {

// Runs a whole program against an in-memory screen, so tests can execute views and then read back
// characters and attributes. Row and AttrAt flush first, because drawing reaches the back end only
// with a flush.
class TestProgram {
 public:
  explicit TestProgram(std::vector<TStatusDef> defs = {}, int width = 80, int height = 25)
      : backend(width, height), defs_(std::move(defs)) {
    app = std::make_unique<App>(&backend, defs_);
    // Called once App is fully built: from the base constructor, a virtual call would miss the
    // InitStatusLine override.
    app->InitViews();
  }
  ~TestProgram() {
    app.reset();
    // The command set is static and outlives the program, so each test hands the next one a full
    // set.
    TView::SetCommands(TView::TCommandSet().set());
  }
  // Runs a dialog with the script given so far.
  uint16_t Exec(TView* v) { return DeskTop->ExecView(v); }
  std::string Row(int y) {
    app->Flush();
    return backend.Row(y);
  }
  uint8_t AttrAt(int x, int y) {
    app->Flush();
    return backend.shown.At(x, y).attr;
  }

  TMemoryBackend backend;
  struct App : TProgram {
    App(TBackend* b, const std::vector<TStatusDef>& d) : TProgram(b), defs(d) {}
    TStatusLine* InitStatusLine(const TRect& r) override {
      return defs.empty() ? TProgram::InitStatusLine(r) : new TStatusLine(r, defs);
    }
    std::vector<TStatusDef> defs;
  };
  std::unique_ptr<App> app;

 private:
  std::vector<TStatusDef> defs_;
};

}  // namespace tui::testing
