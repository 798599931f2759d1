/*
 * Table test of ExtractMsgId: each case's text goes into the writer's message buffer, and the
 * address and serial are read back from CurSection.FromAddr and CurSection.FileTime.
 */
#include "scanner/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/section_writer.h"

namespace {

TEST(ExtractMsgIdTest, Table) {
  TSectionWriter writer;
  TMsgText buffer(writer, kMsgTextSize);
  // The byte count is what these cases turn on: tag 8, address 5, space 1 and two digits make 16,
  // so one digit fewer falls below the limit.
  auto S = [](const char* text, size_t n) { return std::string(text, n); };
  struct Case {
    std::string text;
    std::string addr, serial;
  } cases[] = {
      {"\x01MSGID: 2:5020/1.0 1234abcd\rHello\r", "2:5020/1.0", "1234abcd"},
      {"AREA:X\r\x01MSGID: 2:5020/1@fidonet 0badf00d\r", "2:5020/1@fidonet", "0badf00d"},
      {S("\x01MSGID: 1:2/3 4", 15), "0:0/0.0", ""},   // under 16 bytes: none
      {S("\x01MSGID: 1:2/3 45", 16), "1:2/3", "45"},  // at offset TextLen-16
      {S("x\x01MSGID: 1:2/3 45", 17), "1:2/3", "45"},
      {S("xx\x01MSGID: 1:2/3 4", 17), "0:0/0.0", ""},  // past TextLen-16
      {S("\x01MSGID: 2:5020/1", 16), "2:5020/1", ""},  // the serial would lie past the end
      {"\x01MSGID: 2:5020/1.0 \r", "2:5020/1.0", ""},
      {"no kludge here at all, a long line\r", "0:0/0.0", ""},
      {"", "0:0/0.0", ""},
  };
  for (const auto& c : cases) {
    std::memcpy(writer.MsgTextBuffer(), c.text.data(), c.text.size());
    writer.MsgTextBuffer()[c.text.size()] = '\0';
    // Old values must be overwritten even when no kludge is found, as with the empty text.
    writer.CurSection.FromAddr = "junk";
    writer.CurSection.FileTime = "junk";
    ExtractMsgId(writer, static_cast<uint16_t>(c.text.size()));
    EXPECT_EQ(writer.CurSection.FromAddr, c.addr) << c.text;
    EXPECT_EQ(writer.CurSection.FileTime, c.serial) << c.text;
  }
}

}  // namespace
