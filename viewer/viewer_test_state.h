// Glimmer's globals that go back to empty, reset by
// testkit::ResetProgramState in the test binary of every file that includes
// this header. Its configuration and setup are not among them: a fixture
// saves those and puts them back. The run's state (TViewerState) is made
// per test.
#pragma once

#include "tests/testkit/program_state.h"
#include "viewer/file_viewer.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

namespace viewertest {

inline void ResetViewerGlobals() {
  ViewerExtTable.clear();
  SetupMissing = false;
  SearchHighlight.clear();
}

inline const testkit::StateReset kViewerGlobalsReset(&ResetViewerGlobals);

}  // namespace viewertest
