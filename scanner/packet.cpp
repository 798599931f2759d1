#include "scanner/packet.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "base/file_names.h"
#include "base/section_names.h"
#include "base/section_writer.h"
#include "base/stored_msg.h"
#include "common/address.h"
#include "common/console.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/format.h"
#include "scanner/message.h"
#include "scanner/packet_new.h"
#include "scanner/scan_run.h"
#include "scanner/section_detect.h"

namespace {

constexpr uint16_t kMaxToFrom = 36;

uint32_t UnixNow() { return static_cast<uint32_t>(DateTimeToUnix(DateTimeNow())); }

// Section files and index files are not synced one by one: before a packet
// loses messages (replaced by its repacked copy, or erased), what the base
// took from it is put on disk in one go.
bool BaseOnDisk(TSectionWriter& writer) {
  writer.FlushIndexFiles();
  std::vector<std::string> dirs;
  for (const std::string* dir : {&Settings.UuePath, &Settings.BadPath})
    if (!dir->empty()) dirs.push_back(*dir);
  return platform::GetEnv()->SyncFileSystems(dirs) == platform::kDosOk;
}

std::string OriginText(const TPktHeader& h) {
  return Cut(
      platform::Format("%d:%d/%d.%d",
                       {static_cast<int16_t>(h.qOrgZone), static_cast<int16_t>(h.origNet),
                        static_cast<unsigned>(h.origNode), static_cast<int16_t>(h.origPoint)}),
      30);
}

bool OriginInList(const TSortedStrings& list, const TPktHeader& h) {
  return AddressInList(list, static_cast<int16_t>(h.qOrgZone), static_cast<int16_t>(h.origNet),
                       static_cast<int16_t>(h.origNode), static_cast<int16_t>(h.origPoint));
}

// One message as read: its strings, and where its text's AREA line ends.
struct TMessage {
  std::string dateTime, to, from, subject;
  uint16_t textLen = 0;
  uint16_t areaLineEnd = 0;  // offset just past the AREA line's CR (echomail)
  bool areaLineHasCr = false;
};

void WriteText(platform::BufStream& out, const char* text, size_t from, size_t to) {
  if (to > from) out.Write(text + from, to - from);
}

// The message as read, with the RepackedBy kludge behind its AREA line (or
// at the start of a netmail text) unless -NoKludge.
void WriteKeptMessage(platform::BufStream& out, const TPktBuffer& packet,
                      const TCurSection& section, const TMessage& m, bool noKludge) {
  const char* text = packet.Text();
  out.Write(&packet.MsgHeader, sizeof(packet.MsgHeader));
  WritePktMsgStrings(m.from, m.to, m.subject, "", m.dateTime, out);
  size_t bodyStart = 0;
  if (!section.IsNetmail) {
    // The AREA line exactly as it came, whatever its tag looks like.
    WriteText(out, text, 0, m.areaLineEnd);
    bodyStart = m.areaLineEnd;
    if (!m.areaLineHasCr && !noKludge) out.WriteText("\r");
  }
  if (!noKludge) WriteKludgeLine(out, kRepackedByKludge + LongToHex(UnixNow()));
  WriteText(out, text, bodyStart, m.textLen);
  out.WriteByte(0);
}

// A copy of an echomail message with sections, moved to the fake area.
void WriteFakeCopy(platform::BufStream& out, const TPktBuffer& packet, const TCurSection& section,
                   const TMessage& m) {
  const char* text = packet.Text();
  const std::string& area = section.Area;
  std::string fakeArea =
      Settings.FakeUueMode == kFakeUueYes ? Settings.FakeTag + "." + area : Settings.FakeTag + ".ALL.UUE";
  fakeArea = Cut(fakeArea, 80);
  TPktMsgHeader header = packet.MsgHeader;
  bool changeAddress = !Settings.ChangeAddress.empty();
  if (changeAddress) {
    FidoAddress a = ParseAddress(Settings.ChangeAddress);
    header.origNet = static_cast<uint16_t>(a.Net);
    header.origNode = static_cast<uint16_t>(a.Node);
  }
  out.Write(&header, sizeof(header));
  WritePktMsgStrings(m.from, m.to, m.subject, fakeArea, m.dateTime, out);
  WriteKludgeLine(out, "REAL_UUE:" + area);
  WriteKludgeLine(out, kUueIdKludge);
  size_t msgIdAt = std::string_view::npos;
  if (changeAddress) {
    WriteKludgeLine(
        out, "MSGID: " + Settings.ChangeAddress + " " + LongToHex(NextMsgSerial(UnixNow())));
    std::string_view body(text + m.areaLineEnd, m.textLen - m.areaLineEnd);
    size_t at = body.find(marker::kMsgId);
    if (at != std::string_view::npos) msgIdAt = m.areaLineEnd + at;
  }
  if (msgIdAt == std::string_view::npos) {
    WriteText(out, text, m.areaLineEnd, m.textLen);
  } else {
    // The original MSGID stays as plain text.
    WriteText(out, text, m.areaLineEnd, msgIdAt);
    out.WriteByte('@');
    WriteText(out, text, msgIdAt + 1, m.textLen);
  }
  out.WriteByte(0);
}

// Why the message loop stopped.
enum class LoopEnd { kEnd, kBadHeader, kBadSize };

class TPacketScan {
 public:
  TPacketScan(const std::string& name, TScanRun& run)
      : name_(name), run_(run), packet_(run.Packet), writer_(run.Writer) {}
  void Run();

 private:
  LoopEnd MessageLoop();
  bool ReadStrings(TMessage& m);
  void HandleMessage(TMessage& m);
  void EndOfPacket();
  std::string LateMessages();
  void EraseOrKeepLate();
  void NoteWrite() {
    if (newPacket_.IsOpen() && !newPacket_.Stream().Ok()) packet_.WriteFailed = true;
  }

  const std::string& name_;
  TScanRun& run_;
  TPktBuffer& packet_;
  TSectionWriter& writer_;
  TPktStream in_;
  TNewPacket newPacket_;  // erased on every way out unless it replaced the packet
  bool repack_ = false;
  int64_t readEnd_ = 0;  // just past the closing word as read
};

// What a later writer appended to the packet while it was scanned (a tosser
// overwrites the closing word and adds messages and a new one): the
// messages as they stand, without the closing word. Asked after the sync,
// just before the packet is replaced or erased.
std::string TPacketScan::LateMessages() {
  const int64_t from = readEnd_ - 2;
  if (from < static_cast<int64_t>(sizeof(TPktHeader))) return {};
  platform::BufStream in(name_, platform::OpenMode::kRead, 4096);
  const int64_t size = in.GetSize();
  if (!in.Ok() || size <= readEnd_) return {};
  std::string bytes(static_cast<size_t>(size - from), '\0');
  in.Seek(from);
  in.Read(bytes.data(), bytes.size());
  if (!in.Ok()) return {};
  // Added after our closing word rather than over it.
  if (bytes[0] == 0 && bytes[1] == 0) bytes.erase(0, 2);
  if (bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0)
    bytes.resize(bytes.size() - 2);
  return bytes;
}

// DELETEAFTERSCAN: the packet goes, unless a later writer added messages;
// then it is left holding only those, for the next run.
void TPacketScan::EraseOrKeepLate() {
  const std::string late = LateMessages();
  if (late.empty()) {
    EraseIfExists(name_);
    return;
  }
  TNewPacket rest;
  if (rest.Create(DirPart(name_), run_.RepackCounter, Settings.PktOutBufSize)) {
    rest.Stream().Write(&packet_.Header, sizeof(packet_.Header));
    rest.Stream().Write(late.data(), late.size());
    if (rest.Finish() && rest.ReplaceOriginal(name_, false) == TNewPacket::Outcome::kReplaced)
      return;
  }
  // The whole packet stays: its sections come again as dupes, nothing is lost.
  LogLine("I/O Error!", kLogError);
}

void TPacketScan::Run() {
  packet_.MsgNumber = packet_.Sections = 0;
  packet_.Kept = packet_.Fakes = packet_.Twits = 0;
  packet_.WriteFailed = packet_.Anomaly = false;
  writer_.Names.BadNameCounter = 0;
  writer_.Names.RevalidateBaseListing();  // what another program did since the last packet
  WriteMsg(name_);

  repack_ = Settings.EnableRepack || Settings.FakeUueMode != kFakeUueNo || !TwitAddressList.empty() ||
            !TwitNameList.empty() || Settings.RemoveGiven;
  if (Settings.DeleteAfterScan) repack_ = false;

  if (in_.Open(name_, Settings.PktInBufSize) != 0) {
    WriteColored("\n\rNot found: " + name_ + "\r\n", kColorError);
    LogLine("Not found or i/o error: " + name_, kLogPlus);
    return;
  }
  run_.TotalBytes += static_cast<uint32_t>(in_.Size());
  std::memset(&packet_.Header, 0, sizeof(packet_.Header));
  size_t got = in_.Read(&packet_.Header, sizeof(packet_.Header));
  if (got < sizeof(packet_.Header) || packet_.Header.packetType != 2) {
    in_.Close();
    WriteColored("\n\rNot a type 2+ packet - ignored.\r\n", kColorError);
    // The log must say which packet was passed over.
    LogLine("Packet " + name_, kLogPlus);
    LogLine("Not a type 2+ packet - ignored.", kLogPlus);
    return;
  }
  if (OriginInList(DisableRepackList, packet_.Header)) repack_ = false;

  std::string origin = OriginText(packet_.Header);
  WriteMsg(" from: ");
  WriteColored(origin + "\r\n", kColorInfo);
  if (IsLogFull()) LogLine("Packet " + name_ + " from " + origin, kLogPlus);

  if (OriginInList(IgnorePacketList, packet_.Header)) {
    in_.Close();
    if (!IsLogFull()) LogLine("Packet " + name_ + " from " + origin, kLogPlus);
    WriteColored("Packet ignored.", kColorNotice);
    LogLine("Ignored.", kLogPlus);
    return;
  }

  if (repack_) {
    if (newPacket_.Create(DirPart(name_), run_.RepackCounter, Settings.PktOutBufSize)) {
      newPacket_.Stream().Write(&packet_.Header, sizeof(packet_.Header));
      NoteWrite();
    } else {
      packet_.WriteFailed = true;
    }
  }

  switch (MessageLoop()) {
    case LoopEnd::kBadHeader:
      WriteColored("Message with incorrect header!\r\n\r\n", kColorError);
      LogLine("Message with incorrect header! Rest of packet skipped!", kLogError);
      return;  // in_ closes and the new packet goes with the objects
    case LoopEnd::kBadSize:
      WriteColored("Incorrect size of message!\r\n", kColorError);
      LogLine("Incorrect size of message! Packet scanning aborted!", kLogError);
      return;
    case LoopEnd::kEnd:
      break;
  }
  EndOfPacket();
}

// Reads the four header strings; false when the packet ends inside them.
bool TPacketScan::ReadStrings(TMessage& m) {
  bool cutDate = false, cutTo = false, cutFrom = false, cutSubject = false;
  ReadPktString(in_, m.dateTime, &cutDate);
  ReadPktString(in_, m.to, &cutTo);
  ReadPktString(in_, m.from, &cutFrom);
  ReadPktString(in_, m.subject, &cutSubject);
  // A field longer than 72 bytes lost a byte and shifted the rest of the
  // message: the packet can no longer be written back as it came.
  if (cutDate || cutTo || cutFrom || cutSubject) packet_.Anomaly = true;
  return !in_.HitEnd() && !in_.Failed();
}

LoopEnd TPacketScan::MessageLoop() {
  char* text = packet_.Text();
  for (;;) {
    // The message type word first: a zero word closes the packet.
    auto* raw = reinterpret_cast<char*>(&packet_.MsgHeader);
    size_t got = in_.Read(raw, 2);
    if (got < 2) {
      packet_.Anomaly = true;  // no closing zero word
      return LoopEnd::kEnd;
    }
    if (packet_.MsgHeader.messageType == 0) {
      readEnd_ = in_.Pos();
      if (!in_.AtEnd() || in_.Failed()) packet_.Anomaly = true;
      return LoopEnd::kEnd;
    }
    if (in_.Read(raw + 2, sizeof(TPktMsgHeader) - 2) < sizeof(TPktMsgHeader) - 2) {
      packet_.Anomaly = true;
      return LoopEnd::kEnd;
    }
    if (!Settings.Quiet) WriteMsg(platform::Format("\rMsg #%5d ", {packet_.MsgNumber}));

    TMessage m;
    if (!ReadStrings(m)) {
      packet_.Anomaly = true;
      return LoopEnd::kEnd;
    }
    if (m.to.size() > kMaxToFrom || m.from.size() > kMaxToFrom) return LoopEnd::kBadHeader;

    m.textLen = ReadUntilNul(in_, kMsgTextSize, text);
    packet_.MsgNumber++;
    if (m.textLen == kMsgTextSize) return LoopEnd::kBadSize;
    if (in_.HitEnd() || in_.Failed()) {
      packet_.Anomaly = true;  // the last message is cut short
      return LoopEnd::kEnd;
    }
    if (m.textLen >= 1 && m.textLen <= 5) {
      in_.StepBack(m.textLen + 1u);
      WriteColored("\r\nMsg size error! Correcting...\r\n", kColorError);
      LogLine("Msg size error!", kLogError);
      packet_.Anomaly = true;
      continue;
    }
    HandleMessage(m);
  }
}

void TPacketScan::HandleMessage(TMessage& m) {
  const char* text = packet_.Text();
  TCurSection& section = writer_.CurSection;
  bool keep = false;

  section.MsgTo = m.to;
  section.MsgFrom = m.from;
  section.Subj = m.subject;
  section.MsgDate = Cut(m.dateTime, 21);
  section.MsgNumber = packet_.MsgNumber;
  std::string_view body(text, m.textLen);
  if (body.substr(0, 5) == marker::kArea) {
    section.IsNetmail = false;
    section.Area = CopyWord(body, 5, 80);
    size_t cr = body.find('\r');
    m.areaLineHasCr = cr != std::string_view::npos;
    m.areaLineEnd = static_cast<uint16_t>(m.areaLineHasCr ? cr + 1 : m.textLen);
  } else {
    section.IsNetmail = true;
    section.Area = kNetmailArea;
  }
  const bool netmail = section.IsNetmail;
  ExtractMsgId(writer_, m.textLen);

  if (!netmail && IsTwit(writer_, m.from, m.to)) {
    run_.TotalTwits++;
    packet_.Twits++;
    LogLine("TFrom:" + m.from, kLogPlus);
    LogLine("TTo:  " + m.to, kLogPlus);
    return;
  }

  const bool scanThis = !InIgnoreNetmail(writer_);
  bool areaListed = TextInMaskLists(AreaList, section.Area);
  bool areaSkipped = Settings.ScanAreaGiven ? !areaListed : areaListed;
  if (areaSkipped) {
    keep = true;
  } else if (!(netmail && !scanThis)) {
    if (!FindSections(writer_, m.textLen)) {
      keep = true;
    } else {
      packet_.Sections++;
      keep = !Settings.EnableRepack;
      // Netmail leaves the packet only when REPACKNETMAIL says so.
      bool netmailMayGo = !netmail || Settings.RepackNetmail;
      if (Settings.RemoveGiven && netmailMayGo && AreaHasResultR(section.Area)) return;
      if (repack_ && !netmail && Settings.FakeUueMode != kFakeUueNo &&
          (FakeUueAreaList.empty() || TextInMaskLists(FakeUueAreaList, section.Area))) {
        if (newPacket_.IsOpen()) {
          WriteFakeCopy(newPacket_.Stream(), packet_, section, m);
          NoteWrite();
        }
        packet_.Fakes++;
      }
    }
  }
  if (netmail && (!Settings.RepackNetmail || !scanThis)) keep = true;
  if (repack_ && keep) {
    if (newPacket_.IsOpen()) {
      WriteKeptMessage(newPacket_.Stream(), packet_, section, m, run_.NoKludge);
      NoteWrite();
    }
    packet_.Kept++;
  }
}

void TPacketScan::EndOfPacket() {
  if (!Settings.Quiet) {
    WriteMsg(platform::Format("\r%d msg(s) scanned, %d UUE sections found.\r\n",
                              {packet_.MsgNumber, packet_.Sections}));
  }
  if (IsLogFull()) {
    LogLine(platform::Format("%d msg(s), %d UUE sections found.",
                             {packet_.MsgNumber, packet_.Sections}),
            kLogPlain);
  }
  in_.Close();
  writer_.FlushIndexFiles();  // each index the packet changed, once
  // A packet that was not read whole still holds mail nobody has seen.
  if (Settings.DeleteAfterScan && !packet_.Anomaly) {
    if (BaseOnDisk(writer_)) {
      EraseOrKeepLate();
    } else {
      LogLine("I/O Error!", kLogError);
    }
  }

  if (repack_) {
    if (newPacket_.IsOpen() && !newPacket_.Finish()) packet_.WriteFailed = true;
    if (packet_.Anomaly) {
      newPacket_.Discard();
    } else if (packet_.WriteFailed) {
      WriteColored("Error creating PKT!\r\n", kColorError);
      LogLine("PKT creation error!", kLogError);
      newPacket_.Discard();
    } else if (!BaseOnDisk(writer_)) {
      // The original keeps the messages the base may not hold yet.
      WriteColored("I/O error!", kColorError);
      LogLine("I/O Error!", kLogError);
      newPacket_.Discard();
    } else if (const std::string late = LateMessages();
               !late.empty() && !newPacket_.AppendMessages(late)) {
      WriteColored("I/O error!", kColorError);
      LogLine("I/O Error!", kLogError);
      newPacket_.Discard();
    } else {
      WriteColored("Making packet, wait...\r\n", kColorInfo);
      switch (newPacket_.ReplaceOriginal(name_, Settings.CreateBackup != 0)) {
        case TNewPacket::Outcome::kReplaced:
          if (IsLogFull()) LogLine("REPACKED: " + name_, kLogPlus);
          if (packet_.Kept == 0 && packet_.Fakes == 0 && late.empty()) {
            WriteColored("Packet size = 0, erasing...", kColorNotice);
            if (EraseIfExists(name_)) WriteColored("Ok.\r\n", kColorBanner);
          }
          break;
        case TNewPacket::Outcome::kNoBackupName:
          LogLine("No free backup name for " + name_ + ", packet left as it was.", kLogError);
          break;
        case TNewPacket::Outcome::kFailed:
          WriteColored("I/O error!", kColorError);
          LogLine("I/O Error!", kLogError);
          break;
      }
    }
  }
  run_.TotalMessages = static_cast<uint16_t>(run_.TotalMessages + packet_.MsgNumber);
  run_.TotalSections = static_cast<uint16_t>(run_.TotalSections + packet_.Sections);
}

}  // namespace

void ScanPacket(const std::string& packetName, TScanRun& run) {
  TPacketScan(packetName, run).Run();
}
