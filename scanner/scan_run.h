// The scanner's run: the command line's options, the totals, the packet
// object and the name counter of the new packets. ScannerMain makes one and
// hands it to the walk, the packet reader and the repack.
#pragma once

#include <cstdint>
#include <string>

#include "base/section_writer.h"
#include "scanner/packet_records.h"

struct TScanRun {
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

  // The run's section writer; it outlives the packet object, which borrows
  // its text buffer.
  TSectionWriter Writer;
  TPktBuffer Packet;           // Init before the first packet, Done after the last
  uint32_t RepackCounter = 0;  // the number of the last new packet's name (NextRepackName)
};
