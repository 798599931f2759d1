/*
 * Reads the sender's address and serial from the MSGID kludge into the writer's CurSection and
 * matches senders against the twit and ignore lists. ExtractMsgId has to run first for each
 * message, since the address checks parse the FromAddr it left.
 */
#include "scanner/message.h"

#include <cstring>
#include <string_view>

#include "base/file_names.h"
#include "base/section_writer.h"
#include "common/address.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"

namespace {

bool AddressParses(const FidoAddress& a) { return a.Zone != -1 && a.Net != -1 && a.Node != -1; }

}  // namespace

void ExtractMsgId(TSectionWriter& writer, uint16_t textLen) {
  TCurSection& c = writer.CurSection;
  c.FromAddr = "0:0/0.0";
  c.FileTime.clear();
  // Also keeps textLen - 8 below from wrapping in 16 bits. The defaults are already set, so an
  // early return leaves nothing of the previous message.
  if (textLen < 16) return;
  const char* text = writer.MsgTextBuffer();
  uint16_t at = BufferPos(text, static_cast<uint16_t>(textLen - 8), marker::kMsgId);
  if (at == kNoPos) return;
  std::string_view body(text, textLen);
  size_t addrAt = at + std::strlen(marker::kMsgId);
  c.FromAddr = CopyWord(body, addrAt, 40);
  // The + 1 steps over the separator: behind "2:5020/1", 8 characters long, reading starts at
  // addrAt + 9.
  c.FileTime = CopyWord(body, addrAt + c.FromAddr.size() + 1, 15);
}

bool InTwitAddress(const TSectionWriter& writer) {
  if (TwitAddressList.empty()) return false;
  FidoAddress a = ParseAddress(writer.CurSection.FromAddr);
  return AddressParses(a) && AddressInList(TwitAddressList, a);
}

bool InIgnoreNetmail(const TSectionWriter& writer) {
  return AddressInList(IgnoreNetmailList, ParseAddress(writer.CurSection.FromAddr));
}

bool IsTwit(const TSectionWriter& writer, const std::string& from, const std::string& to) {
  if (ListHasSubstring(TwitNameList, UpperStr(from))) return true;
  // The sender matches on a substring, the addressee only on the exact name.
  if (Settings.TwitCheckMode == kTwitCheckFull && ListHasExact(TwitNameList, UpperStr(to))) return true;
  return InTwitAddress(writer);
}
