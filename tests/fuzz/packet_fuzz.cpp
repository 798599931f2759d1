// ScanPacket, with section detection and the section writer behind it, on
// a packet of any bytes in the scratch inbound; repacking on for odd sizes.
// Afterwards nothing but the packet and its backup may be in the inbound:
// no repacked packet, no temporary file.
#include <cstdlib>
#include <filesystem>

#include "base/stored_msg.h"
#include "common/settings.h"
#include "scanner/packet.h"
#include "scanner/scan_run.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  fuzz::CleanNode();
  ResetMsgIdSerial();
  Settings.EnableRepack = size & 1;
  Settings.RepackNetmail = (size >> 1) & 1;
  Settings.FakeUueMode = (size >> 2) % 3;
  Settings.SectionExist = (size >> 4) % 4;
  FakeUueAreaList.Insert("*");
  std::string in = fuzz::Root() + "in/";
  fuzz::WriteFile(in + "FUZZ.PKT", data, size);
  TScanRun run;
  run.Packet.Init(run.Writer);  // a new run, and writer, for each input
  fuzz::Guarded([&] { ScanPacket(in + "FUZZ.PKT", run); });
  run.Packet.Done();
  for (const auto& e : fs::directory_iterator(in)) {
    std::string name = e.path().filename().string();
    if (name != "FUZZ.PKT" && name != "FUZZ.BAK") std::abort();
  }
  return 0;
}
