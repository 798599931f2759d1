// The decoder's globals, reset by testkit::ResetProgramState in the test
// binary of every file that includes this header: the archiver and
// process lists. The run itself (TDecoderRun)
// is local to each test.
#pragma once

#include "decoder/archivers.h"
#include "decoder/process_list.h"
#include "tests/testkit/program_state.h"

namespace decodetest {

inline void ResetDecoderGlobals() {
  DoneArchivers();
  DoneProcessList();
}

inline const testkit::StateReset kDecoderGlobalsReset(&ResetDecoderGlobals);

}  // namespace decodetest
