// Stored netmail messages (*.msg): the 190-byte header, the date text
// written into it, the number of the next message file and the MSGID
// serial. The decoder's reports and the viewer's repost requests share them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/section_temp.h"
#include "common/text_stream.h"

constexpr size_t kMsgHeaderSize = 190;
constexpr uint16_t kMsgAttrLocal = 0x0100;

// The stored-message header. Texts are NUL-terminated inside their fields;
// Bytes() gives the stored form with little-endian words.
struct TMsgHeader {
  char fromUserName[36];
  char toUserName[36];
  char subject[72];
  char DateTime[20];
  uint16_t timesRead;
  uint16_t destNode;
  uint16_t origNode;
  uint16_t cost;
  uint16_t origNet;
  uint16_t destNet;
  uint16_t destZone;
  uint16_t origZone;
  uint16_t destPoint;
  uint16_t origPoint;
  uint16_t replyTo;
  uint16_t Attribute;
  uint16_t nextReply;

  TMsgHeader() { Clear(); }
  void Clear();  // every byte zero
  std::string Bytes() const;
};

// Copies text with its terminating zero into a header field; a text that
// would leave no room for the zero is cut.
template <size_t N>
void SetMsgText(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}

// The kludge lines that carry the header's addresses: INTL (destination,
// then origin), and FMPT and TOPT for points other than 0. Numbers are the
// header words taken as unsigned. Each line is written with CR LF.
void WriteAddressKludges(TTextStream& stream, const TMsgHeader& header);

// "Jan" ... "Dec" for 1 to 12, "???" otherwise.
std::string MonthName(int month);
// The current date and time as "DD Mon YY  HH:MM:SS" (19 characters).
std::string MsgDateNow();

// The next message number of dir: one more than the largest number among
// its *.msg files (any case), at least 2: crashmail keeps its high-water
// mark in 1.msg and never sends it.
int64_t NextMsgNumber(const std::string& dir);
// The path of message number n in dir ("N.msg", as Linux tossers list them).
std::string MsgFileName(const std::string& dir, int64_t number);
// MsgFileName of NextMsgNumber.
std::string NextMsgName(const std::string& dir);
// Puts the finished message written in temp (a temporary in dir) under
// the next message name of dir, chosen at that moment, never over a file:
// when another program takes the number first, the following numbers are
// tried. False when it could not be placed; *path is the message made or
// the last name tried.
bool PublishNextMsg(TSectionTemp& temp, const std::string& dir, std::string* path);

// Whether head, the first bytes of a file (any number, none too), begins as
// a stored message we write does: each text field of the header holds its
// text, its zero and zeros to its end. A killed writer may leave nothing.
bool BeginsAsMsgHeader(std::string_view head);

// The MSGID serial of the next message we make: now (seconds since 1970),
// or one more than the last one when now is not above it, so serials rise
// strictly within a run.
uint32_t NextMsgSerial(uint32_t now);
// " %08x" of NextMsgSerial at the current time.
std::string MsgIdSerial();
// Forgets the last serial (a new run).
void ResetMsgIdSerial();
