#include "tests/testkit/archive_builder.h"

#include <cstdint>

#include "common/crc32.h"

namespace testkit {

namespace {

// 1998-03-05 13:04:06 as a packed DOS date and time.
constexpr uint16_t kDosTime = (13 << 11) | (4 << 5) | 3;
constexpr uint16_t kDosDate = ((1998 - 1980) << 9) | (3 << 5) | 5;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// CRC-16 of LHA (polynomial A001h reflected, start 0).
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

uint32_t Crc32Of(const std::string& data) { return Crc32(data.data(), data.size()); }

// A RAR block: the CRC-16 (low half of the CRC-32) of everything after it.
std::string RarBlock(const std::string& body) {
  std::string out;
  Put16(out, static_cast<uint16_t>(Crc32Of(body) & 0xFFFF));
  return out + body;
}

}  // namespace

std::string BuildLzhArchive(const std::vector<ArchiveMember>& members) {
  std::string out;
  for (const ArchiveMember& m : members) {
    std::string h = "-lh0-";
    Put32(h, static_cast<uint32_t>(m.data.size()));  // packed size
    Put32(h, static_cast<uint32_t>(m.data.size()));  // original size
    Put16(h, kDosTime);
    Put16(h, kDosDate);
    h += '\x20';  // attribute: archive
    h += '\x00';  // header level 0
    h += static_cast<char>(m.name.size());
    h += m.name;
    Put16(h, Crc16(m.data));
    uint8_t sum = 0;
    for (unsigned char c : h) sum = static_cast<uint8_t>(sum + c);
    out += static_cast<char>(h.size());
    out += static_cast<char>(sum);
    out += h;
    out += m.data;
  }
  out += '\0';  // end of archive
  return out;
}

std::string BuildRarArchive(const std::vector<ArchiveMember>& members) {
  std::string out = std::string("Rar!\x1A\x07\x00", 7);
  std::string main;
  main += '\x73';
  Put16(main, 0);   // flags
  Put16(main, 13);  // header size
  Put16(main, 0);
  Put32(main, 0);
  out += RarBlock(main);
  for (const ArchiveMember& m : members) {
    std::string h;
    h += '\x74';
    Put16(h, 0x8000);  // the data size field follows
    Put16(h, static_cast<uint16_t>(32 + m.name.size()));
    Put32(h, static_cast<uint32_t>(m.data.size()));  // packed size
    Put32(h, static_cast<uint32_t>(m.data.size()));  // unpacked size
    h += '\x00';                                     // host: MS-DOS
    Put32(h, Crc32Of(m.data));
    Put16(h, kDosTime);
    Put16(h, kDosDate);
    h += '\x14';  // version 2.0 to unpack
    h += '\x30';  // method: store
    Put16(h, static_cast<uint16_t>(m.name.size()));
    Put32(h, 0x20);  // attribute: archive
    h += m.name;
    out += RarBlock(h);
    out += m.data;
  }
  std::string end;
  end += '\x7B';
  Put16(end, 0x4000);
  Put16(end, 7);
  out += RarBlock(end);
  return out;
}

}  // namespace testkit
