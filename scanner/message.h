// What the scanner learns from one message before it looks for sections:
// the sender's address and serial from its MSGID kludge, and whether the
// twit or ignore lists take it. Both the packet loop and the section
// detection call these, so they live apart from either.
#pragma once

#include <cstdint>
#include <string>

class TSectionWriter;

// Sets the writer's CurSection.FromAddr and FileTime from the "\x01MSGID: "
// kludge in the first textLen bytes of its text buffer ("0:0/0.0" and empty
// without).
void ExtractMsgId(TSectionWriter& writer, uint16_t textLen);
// The writer's CurSection.FromAddr in TWITADDRESS / IGNORENETMAIL.
bool InTwitAddress(const TSectionWriter& writer);
bool InIgnoreNetmail(const TSectionWriter& writer);
// A message from a TWITNAME (to one as well under the full twit check) or
// from a TWITADDRESS.
bool IsTwit(const TSectionWriter& writer, const std::string& from, const std::string& to);
