// The records of FidoNet type 2+ packets as they stand on disk, the
// scanner's packet object that holds the current ones, and the names of
// new and backup packets.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "base/section_writer.h"
#include "platform/stream.h"
#include "scanner/packet_stream.h"

static_assert(std::endian::native == std::endian::little,
              "packet records are read and written as little-endian memory images");

#pragma pack(push, 1)
// The 58-byte packet header (FTS-0001 type 2 with the FSC-0039 extension).
struct TPktHeader {
  uint16_t origNode, destNode;
  uint16_t year, month, day, hour, minute, second;
  uint16_t baud;
  uint16_t packetType;
  uint16_t origNet, destNet;
  uint8_t prodCode, serialNo;
  uint8_t password[8];
  uint16_t qOrgZone, qDstZone;
  uint16_t fill;
  uint16_t capValid;
  uint8_t prodCodeHi, revMinor;
  uint16_t capWord;
  uint16_t origZone, destZone;
  uint16_t origPoint, destPoint;
  uint8_t prodData[4];
};

// The 14-byte header of one packed message.
struct TPktMsgHeader {
  uint16_t messageType;
  uint16_t origNode, destNode;
  uint16_t origNet, destNet;
  uint16_t AttributeWord;
  uint16_t cost;
};
#pragma pack(pop)
static_assert(sizeof(TPktHeader) == 58);
static_assert(sizeof(TPktMsgHeader) == 14);

// The scanner's one packet object: the header of the current packet, the
// header of the current message, the shared message text buffer, and the
// counters of the current packet.
class TPktBuffer {
 public:
  // Takes the writer's shared text buffer (size bytes, as TMsgText does).
  void Init(TSectionWriter& writer, uint16_t size = kMsgTextSize);
  void Done();  // gives the buffer back
  char* Text() const { return writer_ ? writer_->MsgTextBuffer() : nullptr; }

  TPktHeader Header{};
  TPktMsgHeader MsgHeader{};

  // Per-packet counters, reset when ScanPacket starts.
  uint16_t MsgNumber = 0;
  uint16_t Sections = 0;
  uint32_t Kept = 0;
  uint32_t Fakes = 0;
  uint32_t Twits = 0;
  bool WriteFailed = false;
  // The packet was not read whole (a cut field, a resynchronised message, a
  // cut end, bytes after the end, a read error): it must not be replaced.
  bool Anomaly = false;

 private:
  TSectionWriter* writer_ = nullptr;
  std::unique_ptr<TMsgText> text_;
};

// Message records of the new packet.
void WritePktMsgStrings(const std::string& from, const std::string& to, const std::string& subject,
                        const std::string& area, const std::string& dateTime,
                        platform::BufStream& stream);
void WritePktEnd(platform::BufStream& stream);
void WriteKludgeLine(platform::BufStream& stream, const std::string& text);

// The name of the next new packet in dir: "PK" + six hexadecimal digits of
// counter, the run's, counted up past taken names, with an extension no
// tosser takes for a packet. Empty when the counter has run out.
std::string NextRepackName(const std::string& dir, uint32_t& counter);
// NAME.BAK, else NAME.b00 ... NAME.bFF: the first that doesn't exist; empty
// when all are taken.
std::string NextBackupName(const std::string& packetName);
