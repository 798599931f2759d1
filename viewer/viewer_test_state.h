// Glimmer's globals that go back to how the program starts, reset by
// testkit::ResetProgramState in the test binary of every file that includes
// this header: its configuration, setup and viewer table among them, so a
// fixture sets what its test needs after the reset. The run's state
// (TViewerState) is made per test.
#pragma once

#include "tests/testkit/program_state.h"
#include "viewer/file_viewer.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

namespace viewertest {

inline void ResetViewerGlobals() {
  ViewerConfig = TViewerConfig();
  ViewerSetup = TViewerSetup();
  ViewerExtTable.clear();
}

inline const testkit::StateReset kViewerGlobalsReset(&ResetViewerGlobals);

}  // namespace viewertest
