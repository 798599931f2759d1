#include "tests/testkit/program_state.h"

#include "base/file_names.h"
#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/config.h"
#include "common/log.h"
#include "common/program.h"  // ProgramBanner
#include "common/settings.h"
#include "scanner/packet.h"
#include "scanner/scan_state.h"
#include "tests/testkit/testkit.h"

namespace testkit {

void ResetProgramState() {
  CloseLog();
  Settings = TSettings{};
  DisposeConfigLists();
  ProgramBanner.clear();
  DeviceList.clear();
  CurSection = TCurSection{};
  ReceivedList.clear();
  ResetSectionWriter();
  ScanState = TScanState{};
  ResetPacketRun();
}

std::string ClosedLogText(const std::string& logPath) {
  CloseLog();
  return ReadFile(logPath);
}

}  // namespace testkit
