// Packets from and to a real tosser: crashwrite and a crashmail toss-and-
// export write the packets we read, and crashmail tosses what we repack.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "scanner/packet.h"
#include "scanner/packet_testing.h"

using testkit::PktBuilder;
using testkit::PktHeaderSpec;
using testkit::PktMessageSpec;
using testkit::ReadFile;
using testkit::RunProcess;

namespace {

// Section text is built with packet line ends (CR), while the body file given to crashwrite uses
// LF. The swap is one byte for one, on a copy.
std::string WithLf(std::string s) {
  std::replace(s.begin(), s.end(), '\r', '\n');
  return s;
}

// Gives each test its own crashmail setup under cm/, next to the inbound directory and base of
// PacketFixture. CrashWrite makes packets, Crashmail tosses them, and MsgTexts reads what landed
// in a message area.
class CrashmailTest : public PacketFixture {
 protected:
  void SetUp() override {
    PacketFixture::SetUp();
    REQUIRE_PEERS("crashmail", "crashwrite");
    cm_ = dir / "cm/";
    // These match the paths in the preferences below, except "write", which the tosser is not told
    // about: packets put there are left for the scanner alone.
    for (const char* sub :
         {"in", "out", "tmp", "cpkt", "pkt", "msg/bad", "msg/net", "msg/echo", "write"})
      std::filesystem::create_directories(cm_ + sub);
    // "@" stands for the tosser's own directory.
    std::string prefs =
        "SYSOP \"Sysop\"\n"
        "LOGFILE \"@cm.log\"\n"
        "LOGLEVEL 5\n"
        "DUPEFILE \"@cm.dupes\" 200\n"
        "DUPEMODE IGNORE\n"
        "DEFAULTZONE 2\n"
        "INBOUND \"@in\"\n"
        "OUTBOUND \"@out\"\n"
        "TEMPDIR \"@tmp\"\n"
        "CREATEPKTDIR \"@cpkt\"\n"
        "PACKETDIR \"@pkt\"\n"
        "STATSFILE \"@stats\"\n"
        "AKA 2:5020/1\n"
        "DOMAIN \"FidoNet\"\n"
        "NODE 2:5020/2 \"\" \"\"\n"
        "NODE 2:5020/3 \"\" \"\"\n"
        "NETMAIL \"NETMAIL\" 2:5020/1 MSG \"@msg/net\"\n"
        "AREA \"BAD\" 2:5020/1 MSG \"@msg/bad\"\n"
        "AREA \"MY.ECHO\" 2:5020/1 MSG \"@msg/echo\"\n"
        "EXPORT 2:5020/2 2:5020/3\n";
    // The search resumes behind the inserted path, so an "@" inside the path itself is not
    // expanded again and the loop ends.
    for (size_t at = 0; (at = prefs.find('@', at)) != std::string::npos; at += cm_.size())
      prefs.replace(at, 1, cm_);
    testkit::WriteFile(cm_ + "cm.prefs", prefs);
  }

  testkit::ProcResult Crashmail(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"SETTINGS", cm_ + "cm.prefs"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess("crashmail", all);
  }

  // Writes one message with crashwrite into dir; the packet's host path.
  std::string CrashWrite(const std::string& dir, const std::string& from, const std::string& to,
                         const std::string& subject, const std::string& area,
                         const std::string& body, const std::string& toAddr = "2:5020/1") {
    std::string bodyFile = cm_ + "body.txt";
    testkit::WriteFile(bodyFile, body);
    // The packet's name is chosen by crashwrite, so it is found as the one name that was not in
    // the directory before the run.
    auto before = testkit::ListDir(dir);
    std::vector<std::string> args = {"FROMNAME", from,        "FROMADDR", "2:5020/2", "TONAME",
                                     to,         "TOADDR",    toAddr,     "SUBJECT",  subject,
                                     "TEXT",     bodyFile,    "DIR",      dir,        "PKTFROMADDR",
                                     "2:5020/2", "PKTTOADDR", "2:5020/1"};
    // Without an AREA argument the message goes out as netmail.
    if (!area.empty()) args.insert(args.end(), {"AREA", area});
    auto r = RunProcess("crashwrite", args);
    // A fatal ASSERT can't be used in a function that returns a value; callers check for the empty
    // path instead.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const auto& name : testkit::ListDir(dir))
      if (std::find(before.begin(), before.end(), name) == before.end())
        return EnsureSlash(dir) + name;
    ADD_FAILURE() << "crashwrite wrote no packet: " << r.out;
    return "";
  }

  // The string must not be empty, because back() is taken from it.
  static std::string EnsureSlash(const std::string& d) { return d.back() == '/' ? d : d + "/"; }

  // The serial of the first MSGID kludge in a packet image.
  static std::string MsgIdSerial(const std::string& pkt) {
    // The match refers into pkt, so the serial is copied out before returning. "\x01MSGID:
    // 2:5020/2 6790a1b2\r" gives "6790a1b2"; a kludge without a hexadecimal serial right before
    // the CR gives "".
    std::smatch m;
    std::regex re("\x01MSGID: [^ ]+ ([0-9a-fA-F]+)\r");
    return std::regex_search(pkt, m, re) ? m[1].str() : "";
  }

  // The texts of the *.msg files of a crashmail MSG area.
  std::vector<std::string> MsgTexts(const std::string& area) {
    std::vector<std::string> texts;
    // The length test also keeps size() - 4 from wrapping around on names shorter than the
    // extension.
    for (const auto& name : testkit::ListDir(cm_ + "msg/" + area))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".msg")
        texts.push_back(ReadFile(cm_ + "msg/" + area + "/" + name));
    return texts;
  }

  // Ends in a slash, since names are appended to it directly.
  std::string cm_;
};

TEST_F(CrashmailTest, ReadsCrashwritePackets) {
  std::string body = "Hello from crashwrite\n" + WithLf(testkit::UueSection("CW.TXT", "data\n"));
  std::string echo = CrashWrite(dir / "in", "John Doe", "All", "cw echo", "MY.ECHO",
                                "section 1 of file cw.txt\n" + body);
  std::string net = CrashWrite(cm_ + "write", "Jane Roe", "Sysop", "cw net", "", "Private\n");
  ASSERT_FALSE(echo.empty());
  ASSERT_FALSE(net.empty());
  // Taken before the scan, which may replace or erase the packet.
  std::string echoBytes = ReadFile(echo);

  ScanPacket(echo, run);
  EXPECT_EQ(packet.MsgNumber, 1);
  EXPECT_EQ(packet.Sections, 1);
  EXPECT_FALSE(run.Writer.CurSection.IsNetmail);
  EXPECT_EQ(run.Writer.CurSection.Area, "MY.ECHO");
  EXPECT_EQ(run.Writer.CurSection.MsgFrom, "John Doe");
  EXPECT_EQ(run.Writer.CurSection.MsgTo, "All");
  EXPECT_EQ(run.Writer.CurSection.Subj, "cw echo");
  EXPECT_EQ(run.Writer.CurSection.FromAddr, "2:5020/2.0");
  // Without this check two empty serials would pass the comparison that follows.
  EXPECT_FALSE(run.Writer.CurSection.FileTime.empty());
  EXPECT_EQ(run.Writer.CurSection.FileTime, MsgIdSerial(echoBytes));
  // This address comes from the packet header (PKTFROMADDR), not from the MSGID, and OriginText
  // prints the point even when it is 0.
  EXPECT_NE(env.out.find(" from: 2:5020/2.0\r\n"), std::string::npos);

  // Repacking with nothing to remove and no kludge gives the same bytes.
  std::string netBytes = ReadFile(net);
  Settings.EnableRepack = 1;
  Settings.CreateBackup = 0;
  // Otherwise a kept message gains a RepackedBy line and the bytes could not match.
  run.NoKludge = true;
  ScanPacket(net, run);
  EXPECT_TRUE(run.Writer.CurSection.IsNetmail);
  EXPECT_EQ(run.Writer.CurSection.Area, "NetMail");
  EXPECT_EQ(run.Writer.CurSection.MsgFrom, "Jane Roe");
  EXPECT_EQ(run.Writer.CurSection.MsgTo, "Sysop");
  EXPECT_EQ(run.Writer.CurSection.Subj, "cw net");
  EXPECT_EQ(run.Writer.CurSection.FileTime, MsgIdSerial(netBytes));
  EXPECT_EQ(ReadFile(net), netBytes);
  // Equal bytes alone would also result from a scan that never tried to repack. Kept is counted
  // only when repacking is on and the message is to stay.
  EXPECT_EQ(packet.Kept, 1u);
}

// Echomail that crashmail forwards: several messages in one packet, each
// with SEEN-BY and PATH lines.
TEST_F(CrashmailTest, ReadsEveryMessageOfACrashmailExport) {
  // The expectations below spell out 3 ("User 3", "Subj 3", "3 msg(s)") and must change along with
  // this.
  const int kMessages = 3;
  for (int i = 1; i <= kMessages; ++i) {
    std::string n = std::to_string(i);
    std::string body = "section 1 of file exp" + n + ".txt\n" +
                       WithLf(testkit::UueSection("EXP" + n + ".TXT", "content " + n + "\n"));
    CrashWrite(cm_ + "in", "User " + n, "All", "Subj " + n, "MY.ECHO", body);
  }
  auto r = Crashmail({"TOSS", "NOSECURITY"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto exported = testkit::ListDir(cm_ + "pkt");
  // Three packets went in and one came out: the area is exported to nodes 2 and 3, but the mail
  // came from node 2.
  ASSERT_EQ(exported.size(), 1u) << r.out;
  std::string pkt = In("export.pkt");
  testkit::WriteFile(pkt, ReadFile(cm_ + "pkt/" + exported[0]));
  // Needed after the scan: each message holds a section, so with repacking on none is kept, and a
  // packet left without messages is erased.
  std::string original = ReadFile(pkt);
  ASSERT_NE(original.find("SEEN-BY: "), std::string::npos);
  ASSERT_NE(original.find("\x01PATH: "), std::string::npos);

  Settings.EnableRepack = 1;
  Settings.CreateBackup = 0;
  Settings.FakeUueMode = 0;
  run.NoKludge = true;
  AreaList.Insert("NONE");  // EXCLUDEAREA of another area: every message is scanned
  ScanPacket(pkt, run);
  EXPECT_EQ(packet.MsgNumber, kMessages);
  EXPECT_EQ(packet.Sections, kMessages);
  // CurSection is filled anew for each message, so after the scan it describes the last one.
  EXPECT_EQ(run.Writer.CurSection.Area, "MY.ECHO");
  EXPECT_EQ(run.Writer.CurSection.MsgFrom, "User 3");
  EXPECT_EQ(run.Writer.CurSection.Subj, "Subj 3");
  EXPECT_EQ(run.Writer.CurSection.FromAddr, "2:5020/2.0");
  // MsgIdSerial returns the first serial it meets, so it is given only the tail that starts at the
  // last message's kludge.
  size_t lastMsgId = original.rfind("\x01MSGID: ");
  ASSERT_NE(lastMsgId, std::string::npos);
  EXPECT_EQ(run.Writer.CurSection.FileTime, MsgIdSerial(original.substr(lastMsgId)));
  EXPECT_NE(env.out.find("\r3 msg(s) scanned, 3 UUE sections found.\r\n"), std::string::npos);
  // Each message's own header reached the base.
  std::string sections;
  // Messages may be spread over several section files; joining them makes the checks independent
  // of file names and order.
  for (const auto& name : testkit::ListDir(dir / "base"))
    if (name.find(".UUE") != std::string::npos) sections += ReadFile(dir / ("base/" + name));
  for (int i = 1; i <= kMessages; ++i) {
    std::string n = std::to_string(i);
    EXPECT_NE(sections.find("* From: User " + n + ", 2:5020/2.0\r\n"), std::string::npos) << n;
    EXPECT_NE(sections.find("* Subj: Subj " + n + "\r\n"), std::string::npos) << n;
  }
  EXPECT_NE(sections.find("* Area: MY.ECHO\r\n"), std::string::npos);
}

// What we repack, crashmail tosses with every kept message intact.
TEST_F(CrashmailTest, CrashmailTossesTheRepackedPacket) {
  PktHeaderSpec header;
  header.origNode = 2;
  header.destNode = 1;
  PktMessageSpec plain =
      EchoMsg("Alice", "Plain", {"Hello all", "SEEN-BY: 5020/2", "\x01PATH: 5020/2"});
  // Only the two messages meant to survive get these nodes; the twit and the section message are
  // dropped before crashmail reads the packet.
  plain.origNode = 2, plain.destNode = 1;
  PktMessageSpec twit = EchoMsg("Bad Guy", "Twit", {"noise"});
  PktMessageSpec net = NetMsg("Bob", "Sysop", {"Hi Sysop, a private word."});
  net.origNode = 2, net.destNode = 1;
  PktMessageSpec sec = SectionMsg("F.ZIP");
  std::string pkt = In("x.pkt");
  testkit::WriteFile(
      pkt, PktBuilder(header).Message(plain).Message(sec).Message(twit).Message(net).End().Bytes());
  Settings.EnableRepack = 1;
  TwitNameList.Insert("BAD GUY");
  ScanPacket(pkt, run);
  // Of four messages, the twit returns early and the section message is not kept because
  // EnableRepack is set. The plain echomail and the netmail remain.
  ASSERT_EQ(packet.Kept, 2u);

  // crashmail takes only names of eight hexadecimal digits for packets.
  testkit::WriteFile(cm_ + "in/0000abcd.pkt", ReadFile(pkt));
  auto r = Crashmail({"TOSS", "NOSECURITY"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto echo = MsgTexts("echo");
  ASSERT_EQ(echo.size(), 1u) << r.out;
  // A stored .msg file starts with fixed fields: sender at 0 and recipient at 36, 36 bytes each,
  // then the subject at 72.
  EXPECT_EQ(echo[0].substr(0, 5), "Alice");
  EXPECT_EQ(echo[0].substr(72, 5), "Plain");
  // The kludge was written right behind the AREA line. The tosser takes that line out, and what
  // followed it must still stand in the same order.
  EXPECT_NE(echo[0].find(RepackedBy() + "\x01MSGID: 2:5020/2 6790a1b2\rHello all\r"),
            std::string::npos);
  auto netmail = MsgTexts("net");
  ASSERT_EQ(netmail.size(), 1u) << r.out;
  EXPECT_EQ(netmail[0].substr(0, 3), "Bob");
  EXPECT_NE(netmail[0].find("Hi Sysop, a private word.\r"), std::string::npos);
  // Mail the tosser refuses would land here, so an empty area shows that the repacked messages
  // were accepted.
  EXPECT_TRUE(MsgTexts("bad").empty());
}

}  // namespace
