// The decoder's globals, reset by testkit::ResetProgramState in the test
// binary of every file that includes this header: the outside programs and
// their lists, the report and TIC counters. The run itself (TDecoderRun)
// is local to each test.
#pragma once

#include "decoder/archivers.h"
#include "decoder/external_decoder.h"
#include "decoder/process_list.h"
#include "decoder/report.h"
#include "decoder/tic.h"
#include "tests/testkit/program_state.h"

namespace decodetest {

inline void ResetDecoderGlobals() {
  DecoderPath.clear();
  AltDecoderPath.clear();
  DoneArchivers();
  DoneProcessList();
  ResetTicState();
  StatCounter = 0;
  LastArea.clear();
}

inline const testkit::StateReset kDecoderGlobalsReset(&ResetDecoderGlobals);

}  // namespace decodetest
