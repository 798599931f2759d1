// Builds FidoNet type 2+ packets byte by byte for tests, the demo and the
// benchmark: a 58-byte header, packed messages and the closing zero word.
// Nothing is checked, so broken packets (long names, missing NULs, bytes
// after the end) are as easy to make as good ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The fields of the 58-byte packet header (little-endian words).
struct PktHeaderSpec {
  uint16_t origZone = 2, origNet = 5020, origNode = 1, origPoint = 0;
  uint16_t destZone = 2, destNet = 5020, destNode = 2, destPoint = 0;
  uint16_t year = 2026, month = 11, day = 30;  // month 0-11, as FTS-0001 has it
  uint16_t hour = 12, minute = 0, second = 0;
  uint16_t baud = 0;
  uint16_t packetType = 2;
  uint8_t prodCode = 0xFE, serialNo = 0;
  std::string password;  // up to 8 bytes, padded with NULs
  uint16_t fill = 0;
  uint16_t capValid = 0x0100;  // byte-swapped copy of capWord
  uint8_t prodCodeHi = 0, revMinor = 0;
  uint16_t capWord = 0x0001;
  uint32_t prodData = 0;
};

// One packed message. `text` is the whole message text without its NUL
// (echomail begins with "AREA:tag\r"); lines end with CR.
struct PktMessageSpec {
  uint16_t messageType = 2;
  uint16_t origNode = 1, destNode = 2, origNet = 5020, destNet = 5020;
  uint16_t attribute = 0, cost = 0;
  std::string dateTime = "30 Nov 26  12:00:00";
  std::string to = "All";
  std::string from = "Tester";
  std::string subject = "Test";
  std::string text;
};

// The 58 header bytes of `h`.
std::string PktHeaderBytes(const PktHeaderSpec& h);
// The 14-byte message header, the four strings each with its NUL, the text
// and its closing NUL.
std::string PktMessageBytes(const PktMessageSpec& m);

// An echomail text: "AREA:" + area + CR, "\x01MSGID: " + msgid + CR when
// msgid is not empty, then each body line + CR.
std::string EchoText(const std::string& area, const std::string& msgid,
                     const std::vector<std::string>& lines);
// A netmail text: the MSGID kludge (when given) and the body lines, CR-ended.
std::string NetmailText(const std::string& msgid, const std::vector<std::string>& lines);
// An echomail message to All as a poster sends it: the AREA line, the
// MSGID kludge, the body lines and then the tail lines (tearline, origin,
// SEEN-BY, PATH, as the sending network writes them). The demo and the
// benchmark build their traffic with it.
PktMessageSpec EchoMessage(const std::string& area, const std::string& from,
                           const std::string& subject, const std::string& msgid,
                           const std::vector<std::string>& body,
                           const std::vector<std::string>& tail);
// A small uuencoded section ("begin 644 name" ... "end") for `data`, lines
// ended with CR as packets have them.
std::string UueSection(const std::string& name, const std::string& data);

// Assembles a packet. Typical use:
//   PktBuilder b;  b.Message(m1).Message(m2).End();  b.WriteTo(path);
class PktBuilder {
 public:
  explicit PktBuilder(const PktHeaderSpec& header = PktHeaderSpec());

  PktBuilder& Message(const PktMessageSpec& m);
  PktBuilder& Raw(const std::string& bytes);  // any bytes, as they are
  PktBuilder& End();                          // the zero word

  const std::string& Bytes() const { return bytes_; }
  // Writes the bytes to a host path (replacing the file).
  void WriteTo(const std::string& hostPath) const;

 private:
  std::string bytes_;
};

}  // namespace testkit
