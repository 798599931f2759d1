/*
 * Turns header and message specs into the raw bytes of a packet by appending fields to a string in
 * wire order. Two small writers fix the conventions: words go out low byte first, strings go out
 * with a closing NUL. The text helpers build message bodies that a caller puts into a spec, and
 * PktBuilder appends header, messages and terminator in call order. A field's offset follows from
 * what was appended before it, so the order of the calls is the format.
 */
#include "tests/testkit/pkt_builder.h"

#include <algorithm>

#include "tests/testkit/testkit.h"

namespace testkit {

namespace {

void PutWord(std::string& out, uint16_t v) {
  // 0x0102 becomes the bytes 02 01, whatever the host's byte order.
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutByte(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutString(std::string& out, const std::string& s) {
  out += s;
  out.push_back('\0');
}

// Maps a 6-bit value to a printable character. Zero would give a space, which is easily lost at a
// line end, so a backquote stands for it; 45 gives 'M'.
char UuChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); }

}  // namespace

std::string PktHeaderBytes(const PktHeaderSpec& h) {
  std::string out;
  PutWord(out, h.origNode);
  PutWord(out, h.destNode);
  PutWord(out, h.year);
  PutWord(out, h.month);
  PutWord(out, h.day);
  PutWord(out, h.hour);
  PutWord(out, h.minute);
  PutWord(out, h.second);
  PutWord(out, h.baud);
  PutWord(out, h.packetType);
  PutWord(out, h.origNet);
  PutWord(out, h.destNet);
  PutByte(out, h.prodCode);
  PutByte(out, h.serialNo);
  // The password field is exactly 8 bytes: a longer one is cut and a shorter one padded, or every
  // later field would shift.
  std::string pw = h.password.substr(0, 8);
  pw.resize(8, '\0');
  out += pw;
  PutWord(out, h.origZone);  // qOrgZone
  PutWord(out, h.destZone);  // qDstZone
  PutWord(out, h.fill);
  PutWord(out, h.capValid);
  PutByte(out, h.prodCodeHi);
  PutByte(out, h.revMinor);
  PutWord(out, h.capWord);
  PutWord(out, h.origZone);
  PutWord(out, h.destZone);
  PutWord(out, h.origPoint);
  PutWord(out, h.destPoint);
  // Low half first, so the four bytes are little-endian as a whole: 0x11223344 goes out as 44 33
  // 22 11.
  PutWord(out, static_cast<uint16_t>(h.prodData & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(h.prodData >> 16));
  return out;
}

std::string PktMessageBytes(const PktMessageSpec& m) {
  std::string out;
  PutWord(out, m.messageType);
  PutWord(out, m.origNode);
  PutWord(out, m.destNode);
  PutWord(out, m.origNet);
  PutWord(out, m.destNet);
  PutWord(out, m.attribute);
  PutWord(out, m.cost);
  PutString(out, m.dateTime);
  PutString(out, m.to);
  PutString(out, m.from);
  PutString(out, m.subject);
  PutString(out, m.text);
  return out;
}

std::string EchoText(const std::string& area, const std::string& msgid,
                     const std::vector<std::string>& lines) {
  return "AREA:" + area + "\r" + NetmailText(msgid, lines);
}

std::string NetmailText(const std::string& msgid, const std::vector<std::string>& lines) {
  std::string text;
  if (!msgid.empty()) text += "\x01MSGID: " + msgid + "\r";
  for (const auto& line : lines) text += line + "\r";
  return text;
}

PktMessageSpec EchoMessage(const std::string& area, const std::string& from,
                           const std::string& subject, const std::string& msgid,
                           const std::vector<std::string>& body,
                           const std::vector<std::string>& tail) {
  PktMessageSpec m;
  m.from = from;
  m.to = "All";
  m.subject = subject;
  std::vector<std::string> lines = body;
  // Tail lines must follow the body. EchoText adds the CR to each line, so callers pass lines
  // without one.
  lines.insert(lines.end(), tail.begin(), tail.end());
  m.text = EchoText(area, msgid, lines);
  return m;
}

std::string UueSection(const std::string& name, const std::string& data) {
  std::string out = "begin 644 " + name + "\r";
  // 45 data bytes make a full line of 60 characters after the length; 100 bytes give lines of 45,
  // 45 and 10.
  for (size_t at = 0; at < data.size(); at += 45) {
    size_t n = std::min<size_t>(45, data.size() - at);
    std::string line(1, UuChar(static_cast<unsigned>(n)));
    for (size_t i = 0; i < n; i += 3) {
      unsigned char b0 = static_cast<unsigned char>(data[at + i]);
      // A last group short of three bytes is filled with zeros; the line's length character tells
      // a decoder how many bytes are real.
      unsigned char b1 = i + 1 < n ? static_cast<unsigned char>(data[at + i + 1]) : 0;
      unsigned char b2 = i + 2 < n ? static_cast<unsigned char>(data[at + i + 2]) : 0;
      line += UuChar(b0 >> 2);
      // Three bytes are split into four 6-bit values: "Cat" (43 61 74 hex) gives 16, 54, 5, 52,
      // written "0V%T".
      line += UuChar(((b0 & 3) << 4) | (b1 >> 4));
      line += UuChar(((b1 & 15) << 2) | (b2 >> 6));
      line += UuChar(b2 & 63);
    }
    out += line + "\r";
  }
  // The zero-length line ends the data, so empty data still gives a complete section.
  out += "`\rend\r";
  return out;
}

PktBuilder::PktBuilder(const PktHeaderSpec& header) : bytes_(PktHeaderBytes(header)) {}

PktBuilder& PktBuilder::Message(const PktMessageSpec& m) {
  bytes_ += PktMessageBytes(m);
  return *this;
}

PktBuilder& PktBuilder::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

PktBuilder& PktBuilder::End() {
  // The count is needed because a "\0\0" literal would be taken as an empty string.
  bytes_ += std::string(2, '\0');
  return *this;
}

void PktBuilder::WriteTo(const std::string& hostPath) const { WriteFile(hostPath, bytes_); }

}  // namespace testkit
