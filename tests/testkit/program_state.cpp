#include "tests/testkit/program_state.h"

#include <algorithm>
#include <vector>

#include "base/file_names.h"
#include "base/queue_file.h"
#include "base/stored_msg.h"
#include "common/config.h"
#include "common/log.h"
#include "common/settings.h"
#include "tests/testkit/testkit.h"

namespace testkit {

namespace {

// Built on first use: registrations run during static initialisation, in
// an order between files that no one chooses.
std::vector<void (*)()>& StateResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

void AddStateReset(void (*reset)()) {
  std::vector<void (*)()>& resets = StateResets();
  if (reset && std::find(resets.begin(), resets.end(), reset) == resets.end())
    resets.push_back(reset);
}

void ResetProgramState() {
  CloseLog();
  Settings = TSettings{};
  DisposeConfigLists();
  ProgramBanner.clear();
  DeviceList.clear();
  ResetMsgIdSerial();
  SetQueueDir("");
  for (void (*reset)() : StateResets()) reset();
}

std::string ClosedLogText(const std::string& logPath) {
  CloseLog();
  return ReadFile(logPath);
}

}  // namespace testkit
