// The fixture of the tests that run the viewer's application object on the
// in-memory screen (BackendT): a temporary directory, a capturing Env
// (EnvT), and the program state reset before and after (the viewer's
// configuration and setup with it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/tui/backend.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"
#include "viewer/base_list.h"
#include "viewer/base_loading.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"
#include "viewer/viewer_test_state.h"

template <class EnvT = testkit::CaptureEnv, class BackendT = tui::TMemoryBackend>
class TViewerAppFixture : public ::testing::Test {
 protected:
  // First in SetUp: the program state reset and the Env in place.
  void BeginViewerTest() {
    testkit::ResetProgramState();
    old_ = platform::SetEnv(&env_);
  }
  // Last in SetUp, once the configuration is set.
  void StartApp() {
    app_ = std::make_unique<TViewerApp>(&backend_, std::move(state_));
    app_->InitViews();
  }
  // The run's state: the fixture's until StartApp hands it to the app.
  TViewerState& State() { return app_ ? app_->State : state_; }
  // An executable shell script in the temporary directory; its path.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ / name;
    testkit::WriteFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  void TearDown() override {
    app_.reset();
    tui::TView::SetCommands(tui::TView::TCommandSet().set());
    testkit::ResetProgramState();
    platform::SetEnv(old_);
  }

  testkit::TempDir dir_;
  EnvT env_;
  platform::Env* old_ = nullptr;
  BackendT backend_;
  TViewerState state_;
  std::unique_ptr<TViewerApp> app_;
};
