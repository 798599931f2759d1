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

void ExtractMsgId(uint16_t textLen) {
  CurSection.FromAddr = "0:0/0.0";
  CurSection.FileTime.clear();
  if (textLen < 16) return;
  const char* text = MsgTextBuffer();
  uint16_t at = BufferPos(text, static_cast<uint16_t>(textLen - 8), marker::kMsgId);
  if (at == kNoPos) return;
  std::string_view body(text, textLen);
  size_t addrAt = at + std::strlen(marker::kMsgId);
  CurSection.FromAddr = CopyWord(body, addrAt, 40);
  CurSection.FileTime = CopyWord(body, addrAt + CurSection.FromAddr.size() + 1, 15);
}

bool InTwitAddress() {
  if (TwitAddressList.empty()) return false;
  FidoAddress a = ParseAddress(CurSection.FromAddr);
  return AddressParses(a) && AddressInList(TwitAddressList, a);
}

bool InIgnoreNetmail() {
  return AddressInList(IgnoreNetmailList, ParseAddress(CurSection.FromAddr));
}

bool IsTwit(const std::string& from, const std::string& to) {
  if (ListHasSubstring(TwitNameList, UpperStr(from))) return true;
  if (Settings.TwitCheckMode == kTwitCheckFull && ListHasExact(TwitNameList, UpperStr(to))) return true;
  return InTwitAddress();
}
