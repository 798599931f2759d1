// The decoder's globals, reset by testkit::ResetProgramState in the test
// binary of every file that includes this header: the run's options and
// counters, the command line, the outside programs and their lists, the
// last-decoded list, the report and TIC counters, the dupe base and report
// of the run.
#pragma once

#include "decoder/archivers.h"
#include "decoder/base_walk.h"
#include "decoder/decoder.h"
#include "decoder/decoding.h"
#include "decoder/external_decoder.h"
#include "decoder/file_choices.h"
#include "decoder/last_decoded.h"
#include "decoder/process_list.h"
#include "decoder/report.h"
#include "decoder/tic.h"
#include "tests/testkit/program_state.h"

namespace decodetest {

inline void ResetDecoderGlobals() {
  ResetDecoderRun();
  DecoderCommandLine = TDecoderCommandLine{};
  FileChoices = TFileChoices{};
  LastDecodedList.clear();
  DecoderPath.clear();
  AltDecoderPath.clear();
  DoneArchivers();
  DoneProcessList();
  ResetTicState();
  StatCounter = 0;
  LastArea.clear();
  DupeBase = nullptr;
  Report = nullptr;
}

inline const testkit::StateReset kDecoderGlobalsReset(&ResetDecoderGlobals);

}  // namespace decodetest
