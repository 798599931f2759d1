// The scanner's run state: options and totals, shared by
// the walk, the packet reader and section detection.
#pragma once

#include <cstdint>
#include <string>

#include "common/sorted_list.h"

struct TScanState {
  std::string PktName;  // packet file or mask from the command line
  std::string InPath;   // inbound directory being scanned
  bool NoKludge = false;
  bool DrvNfo = false;
  uint32_t TotalBytes = 0;
  uint16_t TotalMessages = 0;
  uint16_t TotalPackets = 0;
  uint16_t TotalSections = 0;
  uint32_t TotalTwits = 0;
  uint32_t Elapsed = 0;  // hundredths of a second
};

extern TScanState ScanState;
