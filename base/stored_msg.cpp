#include "base/stored_msg.h"

#include <cstring>
#include <vector>

#include "common/dates.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/format.h"

namespace {

// The last MSGID serial handed out: kept for the process, since no two
// messages it makes, whoever makes them, may share a serial.
uint32_t lastSerial = 0;
bool anySerial = false;

void PutWord(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

void TMsgHeader::Clear() {
  std::memset(fromUserName, 0, sizeof fromUserName);
  std::memset(toUserName, 0, sizeof toUserName);
  std::memset(subject, 0, sizeof subject);
  std::memset(DateTime, 0, sizeof DateTime);
  timesRead = destNode = origNode = cost = origNet = destNet = 0;
  destZone = origZone = destPoint = origPoint = replyTo = Attribute = nextReply = 0;
}

std::string TMsgHeader::Bytes() const {
  std::string out;
  out.reserve(kMsgHeaderSize);
  out.append(fromUserName, sizeof fromUserName);
  out.append(toUserName, sizeof toUserName);
  out.append(subject, sizeof subject);
  out.append(DateTime, sizeof DateTime);
  for (uint16_t w : {timesRead, destNode, origNode, cost, origNet, destNet, destZone, origZone,
                     destPoint, origPoint, replyTo, Attribute, nextReply})
    PutWord(out, w);
  return out;
}

void WriteAddressKludges(TTextStream& stream, const TMsgHeader& header) {
  stream.WriteLine(platform::Format("\x01INTL %d:%d/%d %d:%d/%d",
                                    {header.destZone, header.destNet, header.destNode,
                                     header.origZone, header.origNet, header.origNode}));
  if (header.origPoint != 0)
    stream.WriteLine(platform::Format("\x01" "FMPT %d", {header.origPoint}));
  if (header.destPoint != 0)
    stream.WriteLine(platform::Format("\x01TOPT %d", {header.destPoint}));
}

std::string MonthName(int month) {
  if (month < 1 || month > 12) return "???";
  return kMonthNames[month - 1];
}

std::string MsgDateNow() {
  DosDateTime now = DateTimeNow();
  return platform::Format("%02d %-3s %02d  %02d:%02d:%02d",
                          {now.Day, MonthName(now.Month), now.Year, now.Hour, now.Min, now.Sec});
}

int64_t NextMsgNumber(const std::string& dir) {
  std::vector<platform::FindEntry> found;
  platform::GetEnv()->FindFiles(EnsureBackslash(dir) + "*.MSG", platform::kAttrArchive, &found);
  // Starting from 1 keeps the first number at 2: 1.msg is a tosser's
  // high-water mark, and a message there is never sent.
  int32_t largest = 1;
  for (const platform::FindEntry& e : found) {
    int32_t value = 0;
    TextToLong(e.name.substr(0, e.name.find('.')), &value);  // a failed one counts as well
    if (value > largest) largest = value;
  }
  return static_cast<int64_t>(largest) + 1;
}

std::string MsgFileName(const std::string& dir, int64_t number) {
  return EnsureBackslash(dir) + std::to_string(number) + ".msg";
}

std::string NextMsgName(const std::string& dir) { return MsgFileName(dir, NextMsgNumber(dir)); }

bool PublishNextMsg(TSectionTemp& temp, const std::string& dir, std::string* path) {
  // A tosser may write netmail into the same directory between the search
  // and the rename; a taken number is skipped, never replaced. A few tries
  // are enough for that race, and no loop runs forever.
  int64_t number = 0;
  auto next = [&] {
    // The search again after a clash: the other program may have taken
    // more than the one number.
    int64_t found = NextMsgNumber(dir);
    number = found > number ? found : number + 1;
    *path = MsgFileName(dir, number);
    return *path;
  };
  return temp.Publish(next, 16, path);
}

bool BeginsAsMsgHeader(std::string_view head) {
  // fromUserName, toUserName, subject, DateTime.
  static constexpr size_t kTextFields[][2] = {{0, 36}, {36, 72}, {72, 144}, {144, 164}};
  for (const auto& field : kTextFields) {
    if (head.size() <= field[0]) break;
    std::string_view text = head.substr(field[0], field[1] - field[0]);
    const size_t zero = text.find('\0');
    if (zero == std::string_view::npos) {
      if (text.size() == field[1] - field[0]) return false;  // no room was left for the zero
      continue;
    }
    if (text.find_first_not_of('\0', zero) != std::string_view::npos) return false;
  }
  return true;
}

uint32_t NextMsgSerial(uint32_t now) {
  // Two messages in one second would share a MSGID, and a dupe checker
  // would kill the second.
  uint32_t serial = anySerial && now <= lastSerial ? lastSerial + 1 : now;
  lastSerial = serial;
  anySerial = true;
  return serial;
}

std::string MsgIdSerial() {
  const uint32_t now = static_cast<uint32_t>(DateTimeToUnix(DateTimeNow()));
  return platform::Format(" %08x", {NextMsgSerial(now)});
}

void ResetMsgIdSerial() {
  lastSerial = 0;
  anySerial = false;
}
