#include "decoder/report.h"

#include <string_view>
#include <utility>

#include "base/base_lock.h"
#include "common/address.h"
#include "common/console.h"
#include "common/log.h"
#include "common/strings.h"
#include "common/version.h"
#include "decoder/msg_text.h"
#include "platform/format.h"
#include "platform/path.h"


namespace {

constexpr size_t kAreaWidth = 70;
constexpr size_t kReportBufSize = 1024;
// STAT names have four hexadecimal digits; past the last one "%04x" would
// wrap onto names already tried.
constexpr int32_t kLastStatNumber = 0xFFFF;
// Names a tosser or a sysop's tools never take; the next run sweeps them.
constexpr char kReportTempPattern[] = "VLDR%03x.$$$";
constexpr char kReportTempMask[] = "VLDR???.$$$";
// A STAT name taken by another program since the open sends the file on to
// the next free one, this many times at most.
constexpr int kMaxPublishTries = 64;
constexpr char kReportHead[] = "\r\nSome new file(s) received and decoded by veldrim:\r\n";
constexpr char kPosterName[] = "veldrim poster";

// Whether head, the first bytes of a file (as many as there are), begins
// as text does.
bool SameStart(std::string_view head, std::string_view text) {
  return text.substr(0, head.size()) == head.substr(0, text.size());
}

}  // namespace

void TReport::WriteLine(const std::string& text) {
  if (!Stream) return;
  Stream->WriteLine(CyrillicEnToH(text));
  CheckStream();
}

void TReport::AddFile(const std::string& /*path*/, const std::vector<std::string>& lines,
                      int32_t size, const TIndexRecord& index) {
  if (finished_) return;  // a finished report opens no new file
  ++Count;
  if (index.Area != lastArea_) {
    int fill = static_cast<int>(kAreaWidth) - static_cast<int>(index.Area.size());
    WriteLine(CyrillicToLatinLookalikes("\r\n\r\n> \xC4\xC4 " + index.Area + " " +
                                        RepeatChar('\xC4', fill) + "\r\n"));
  }
  lastArea_ = Cut(index.Area, kAreaWidth);
  // The posted name is padded, never cut: it is how the sysop finds the file.
  std::string first = lines.empty() ? std::string() : lines[0];
  WriteLine(CyrillicToLatinLookalikes(
      platform::FormatNames("%-12s %9d %s", {index.FileName, size, first})));
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = TrimTrailingBlanks(platform::Format("%-23s%-50s", {"", lines[i]}));
    if (line.find("Area:") != std::string::npos) continue;
    WriteLine(CyrillicToLatinLookalikes(line));
    ++Count;
  }
  // Tested after the whole entry, so an entry is never split.
  if (Count > kReportLineLimit) {
    WriteLine("\r\n...to be continue...");
    WriteLine(kReportTearLine);
    CloseReport();
    OpenReport();
  }
}

void TReport::Finish() {
  if (finished_) return;
  finished_ = true;
  WriteReportEnd();
  CloseReport();
}

void TReport::CloseReport() {
  if (Temp) {
    // An empty report, or one missing some of its text, never gets a name:
    // the temporary is erased when it goes.
    if (Count != 0 && (!Temp->Ok() || !PublishReport())) ReportError();
    Stream = nullptr;
    Temp.reset();
  }
  Count = 0;
}

bool TReport::CreateTemp(const std::string& dir) {
  auto temp = std::make_unique<TSectionTemp>(EnsureBackslash(dir), kReportBufSize, kReportTempPattern);
  if (!temp->Ok()) return false;
  Temp = std::move(temp);
  Stream = &Temp->Stream();
  return true;
}

void TReport::WriteReportHead() {
  lastArea_.clear();
  WriteLine(kReportHead);
  Count = 0;
}

void TReport::WriteReportEnd() {
  WriteLine("\r\n...end of report.");
  WriteLine(kReportTearLine);
  lastArea_.clear();
}

void TReport::ReportError() {
  if (errorShown_) return;
  errorShown_ = true;
  std::string text = "Report error: " + ReportPath();
  WriteColored(text + "\r\n", kColorError);
  LogLine(text, kLogError);
}

TFileReport::TFileReport(const std::string& dir, const std::string& /*address*/, int32_t firstStat)
    : Dir(dir), StatCounter(firstStat) {
  OpenReport();
}

std::string TFileReport::ReportPath() const { return EnsureBackslash(Dir) + FileName; }

bool TFileReport::NextStatName() {
  while (StatCounter <= kLastStatNumber) {
    FileName = platform::Format("STAT%04x.ST", {StatCounter});
    ++StatCounter;
    if (!platform::FileExists(ReportPath())) return true;
  }
  return false;
}

void TFileReport::OpenReport() {
  StartFile();
  FileName.clear();
  if (!NextStatName() || !CreateTemp(Dir)) ReportError();
  WriteReportHead();
}

bool TFileReport::PublishReport() {
  // The name chosen at the open first; one that appeared since is skipped,
  // never replaced.
  bool first = true;
  auto next = [&]() -> std::string {
    if (!std::exchange(first, false) && !NextStatName()) return "";
    return ReportPath();
  };
  std::string placed;
  return Temp->Publish(next, kMaxPublishTries, &placed);
}

TMsgReport::TMsgReport(const std::string& dir, const std::string& address)
    : Dir(dir), Address(Cut(address, 40)) {
  FidoAddress a = ParseAddress(address);
  Header.destZone = Header.origZone = static_cast<uint16_t>(a.Zone);
  Header.destNet = Header.origNet = static_cast<uint16_t>(a.Net);
  Header.destNode = Header.origNode = static_cast<uint16_t>(a.Node);
  Header.destPoint = Header.origPoint = static_cast<uint16_t>(a.Point);
  Header.Attribute = kMsgAttrLocal;
  OpenReport();
}

std::string TMsgReport::ReportPath() const { return MsgPath; }

void TMsgReport::OpenReport() {
  StartFile();
  SetMsgText(Header.fromUserName, kPosterName);
  SetMsgText(Header.toUserName, "SysOp");
  SetMsgText(Header.subject, "New files report");
  SetMsgText(Header.DateTime, MsgDateNow());
  // The number it will probably get, for an error shown before then.
  MsgPath = NextMsgName(Dir);
  if (CreateTemp(Dir)) {
    Stream->WriteText(Header.Bytes());
    WriteAddressKludges(*Stream, Header);
    Stream->WriteLine("\x01MSGID " + Address + MsgIdSerial());
    Stream->WriteLine(std::string("\x01") + kPosterPid);
    CheckStream();
  } else {
    ReportError();
  }
  WriteReportHead();
}

bool TMsgReport::PublishReport() { return PublishNextMsg(*Temp, Dir, &MsgPath); }

std::unique_ptr<TReport> MakeReport(const TSettings& settings) {
  switch (settings.PostStat) {
    case 1: return std::make_unique<TFileReport>(settings.PostStatPath, settings.PostStatAddress);
    case 2: return std::make_unique<TMsgReport>(settings.PostStatPath, settings.PostStatAddress);
    default: return nullptr;
  }
}

void RemoveStaleReportTemps(const std::string& dir) {
  RemoveStaleTemporaries(EnsureBackslash(dir), kReportTempMask, [](const std::string& head) {
    // The kind may have changed since the killed run: either one is ours.
    if (SameStart(head, kReportHead)) return true;
    return BeginsAsMsgHeader(head) && SameStart(head, std::string_view(kPosterName, sizeof kPosterName));
  });
}
