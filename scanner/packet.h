// Reading FidoNet type 2+ packets message by message, handing every message
// to section detection, and repacking: a new packet with the messages to
// keep (and fake copies) that takes the place of the inbound one only when
// the inbound packet was read whole.
#pragma once

#include <string>

#include "scanner/packet_records.h"

struct TScanRun;
// Processes one packet file completely, in run.Packet.
void ScanPacket(const std::string& packetName, TScanRun& run);
