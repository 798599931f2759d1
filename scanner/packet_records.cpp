/*
 * Appends the text parts of a packet to a stream and finds free names for new and backup packets.
 * The writers return nothing, so a failed write shows only in the stream's own state, which the
 * caller has to test. The name functions look for a free name but create no file.
 */
#include "scanner/packet_records.h"

#include <cstring>

#include "common/strings.h"
#include "platform/format.h"
#include "platform/path.h"

namespace {

bool NameTaken(const std::string& name) {
  return platform::NameTaken(name);
}

}  // namespace

// The strings go out as date, to, from, subject, which is not the parameter order. An empty area
// writes no AREA line, as for netmail. The text's closing NUL is left to the caller.
void WritePktMsgStrings(const std::string& from, const std::string& to, const std::string& subject,
                        const std::string& area, const std::string& dateTime,
                        platform::BufStream& stream) {
  static const char nul = '\0';
  stream.WriteText(dateTime);
  stream.Write(&nul, 1);
  stream.WriteText(to);
  stream.Write(&nul, 1);
  stream.WriteText(from);
  stream.Write(&nul, 1);
  stream.WriteText(subject);
  stream.Write(&nul, 1);
  if (!area.empty()) stream.WriteText("AREA:" + area + "\r");
}

void WritePktEnd(platform::BufStream& stream) {
  static const char end[2] = {0, 0};
  stream.Write(end, 2);
}

void WriteKludgeLine(platform::BufStream& stream, const std::string& text) {
  // The cut comes before the carriage return is added, so an overlong line still ends properly.
  stream.WriteText(Cut("\x01" + text, kMaxStr - 1) + "\r");
}

std::string NextRepackName(const std::string& dir, uint32_t& counter) {
  std::string base = EnsureBackslash(dir);
  // Six hex digits give 16M names; past them the counter would wrap onto
  // names already handed out.
  while (counter < 0xFFFFFF) {
    ++counter;
    std::string name = platform::FormatNames("%sPK%06x.TMP", {base, counter});
    if (!NameTaken(name)) return name;
  }
  return {};
}

std::string NextBackupName(const std::string& packetName) {
  std::string name = SetExtension(packetName, "BAK");
  if (!NameTaken(name)) return name;
  std::string base = SetExtension(packetName, "");
  for (int counter = 0; counter <= 0xFF; ++counter) {
    name = platform::FormatNames("%sb%02x", {base, counter});
    if (!NameTaken(name)) return name;
  }
  return {};
}

void TPktBuffer::Init(TSectionWriter& writer, uint16_t size) {
  writer_ = &writer;
  text_ = std::make_unique<TMsgText>(writer, size);
}

void TPktBuffer::Done() { text_.reset(); }
