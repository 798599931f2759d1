/*
 * Checks the packet reader, the name functions and whole runs of ScanPacket against packets built
 * in memory. The whole-packet tests write an image to X.PKT in the fixture's inbound, scan it, and
 * compare the bytes left there, the counters, and in places the console and log. Settings, filter
 * lists, run and packet are shared state, so the tables call Fresh before a row sets its own
 * values. Many expected packets are spelled out byte for byte, so a change in what the repack
 * writes has to be made here too.
 */
#include "scanner/packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/console.h"
#include "common/program.h"
#include "scanner/packet_testing.h"

using testkit::PktBuilder;
using testkit::PktHeaderSpec;
using testkit::PktMessageBytes;
using testkit::PktMessageSpec;
using testkit::ReadFile;

namespace {

// The subjects of the messages of a packet image, in order.
std::vector<std::string> Subjects(const std::string& pkt) {
  // The walk starts behind the 58-byte packet header and stops at the zero word that closes a
  // packet. It trusts the image to be whole, since a field is measured by the NUL that ends it.
  std::vector<std::string> out;
  size_t at = 58;
  auto field = [&]() {
    size_t end = pkt.find('\0', at);
    std::string s = pkt.substr(at, end - at);
    at = end + 1;
    return s;
  };
  while (at + 2 <= pkt.size() && (pkt[at] || pkt[at + 1])) {
    // Skips the fixed message header; the three fields passed over next are date, to and from, so
    // the fourth is the subject.
    at += 14;
    field();
    field();
    field();
    out.push_back(field());
    field();  // text
  }
  return out;
}

// --- The read side -----------------------------------------------------

TEST(ReadUntilNulTest, FieldsAcrossBufferRefills) {
  testkit::TempDir dir;
  std::string big(1500, 'b');
  std::string exact72(72, 'e');
  // NUL-ended, exactly count without NUL, longer than count, past the end.
  testkit::WriteFile(dir / "f", std::string("abc\0", 4) + big + '\0' + exact72 + '\0' +
                                    std::string(80, 'L') + '\0' + "tail");
  TPktStream s;
  ASSERT_EQ(s.Open(dir / "f", 512), 0);
  std::vector<char> dest(4096);
  // Starts as true so that the first check for false proves the reader sets it.
  bool cut = true;
  EXPECT_EQ(ReadUntilNul(s, 72, dest.data(), &cut), 3);
  EXPECT_EQ(std::string(dest.data(), 4), std::string("abc\0", 4));  // NUL stored
  EXPECT_FALSE(cut);
  EXPECT_EQ(ReadUntilNul(s, 4000, dest.data(), &cut), 1500);  // crosses two refills
  EXPECT_EQ(std::string(dest.data(), 1500), big);
  std::string str;
  // This field also spans a refill: it starts at offset 1505, so with 512-byte windows 31 of its
  // bytes lie before offset 1536 and 41 after it.
  ReadPktString(s, str, &cut);  // 72 bytes, the NUL after them is consumed
  EXPECT_EQ(str, exact72);
  EXPECT_FALSE(cut);
  ReadPktString(s, str, &cut);  // 80 bytes: cut at 72, the 73rd byte skipped
  EXPECT_EQ(str, std::string(72, 'L'));
  EXPECT_TRUE(cut);
  // Of the 80 bytes, 72 were stored and one skipped, so 80 - 73 = 7 are left before the NUL. The
  // reader doesn't look for the start of the next field by itself.
  EXPECT_EQ(ReadUntilNul(s, 100, dest.data(), &cut), 7);  // "LLLLLLL"
  EXPECT_FALSE(s.HitEnd());
  EXPECT_EQ(ReadUntilNul(s, 100, dest.data(), &cut), 0);  // "tail" without NUL
  EXPECT_TRUE(s.HitEnd());
}

TEST(ReadUntilNulTest, StepBackRereadsBytesBeforeTheWindow) {
  testkit::TempDir dir;
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('A' + i % 26);
  testkit::WriteFile(dir / "f", data);
  TPktStream s;
  ASSERT_EQ(s.Open(dir / "f", 512), 0);
  char buf[1200];
  ASSERT_EQ(s.Read(buf, 1200), 1200u);
  // After 1200 bytes the window starts at 1024 and 176 of its bytes are used. Going back 900 is
  // more than that, so the reader has to drop the window and start again at 1200 - 900 = 300.
  s.StepBack(900);  // before the current window
  ASSERT_EQ(s.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), data.substr(300, 4));
  // Four bytes were read from 300, so two steps back give 302 without leaving the new window.
  s.StepBack(2);  // inside it
  ASSERT_EQ(s.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), data.substr(302, 2));
}

// --- Names ---------------------------------------------------------------

TEST(PacketNamesTest, RepackNamesCountOverTheRunAndSkipTakenNames) {
  testkit::TempDir dir;
  uint32_t counter = 0;  // a new run's
  EXPECT_EQ(NextRepackName(dir.path(), counter), dir / "PK000001.TMP");
  testkit::WriteFile(dir / "PK000003.TMP", "");
  // PK000001.TMP was never created, so it is the counter and not the directory that keeps that
  // name from being given out twice.
  EXPECT_EQ(NextRepackName(dir.path(), counter), dir / "PK000002.TMP");
  EXPECT_EQ(NextRepackName(dir.path(), counter), dir / "PK000004.TMP");
  // These calls use up 5 to 10, which brings the next name to a value where hexadecimal and
  // decimal digits differ.
  for (int i = 0; i < 6; ++i) NextRepackName(dir.path(), counter);
  EXPECT_EQ(NextRepackName(dir.path(), counter), dir / "PK00000B.TMP");  // the eleventh
  // Without a trailing separator one is added in the path's own style.
  EXPECT_EQ(NextRepackName(dir / "sub", counter), dir / "sub/PK00000C.TMP");
}

TEST(PacketNamesTest, BackupNamesRunFromBakToBffThenStop) {
  testkit::TempDir dir;
  std::string pkt = dir / "X.PKT";
  EXPECT_EQ(NextBackupName(pkt), dir / "X.BAK");
  testkit::WriteFile(dir / "X.BAK", "");
  EXPECT_EQ(NextBackupName(pkt), dir / "X.b00");
  testkit::WriteFile(dir / "X.b00", "");
  EXPECT_EQ(NextBackupName(pkt), dir / "X.b01");
  // X.BAK and X.b00 exist already. These 255 files take the remaining names, which makes 257 in
  // all and leaves nothing to return but the empty string.
  for (int i = 1; i <= 0xFF; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "X.b%02X", i);
    testkit::WriteFile(dir / name, "");
  }
  EXPECT_EQ(NextBackupName(pkt), "");
}

// --- Whole packets -------------------------------------------------------

class ScanPacketTest : public PacketFixture {};

// The failure paths: what is said, what is logged, what becomes of the packet.
TEST_F(ScanPacketTest, FailureTable) {
  struct Case {
    const char* name;
    std::function<std::string()> build;  // packet bytes; empty: no file
    std::function<void()> setup;
    std::string console;
    char logKind;
    std::string log;
    // True means the file must be byte for byte what was written; notFound also sets it, but has
    // no file to compare.
    bool packetStays;
    uint16_t totalMessages;
    std::string namedBefore = "";  // the log line just before log
  };
  auto withText = [](std::string text) {
    PktMessageSpec m;
    m.text = std::move(text);
    return m;
  };
  // In the to37 row this valid message comes first, yet the expected total is 0: a packet given up
  // halfway adds none of its messages to the run's count.
  PktMessageSpec good = EchoMsg("Good", "Good one", {"Hello"});
  PktMessageSpec to37 = good;
  // One character past the longest name accepted; from36 below sits on the limit in both fields
  // and must scan normally.
  to37.to = std::string(37, 'T');
  PktMessageSpec from36 = good;
  from36.from = std::string(36, 'F');
  from36.to = std::string(36, 'T');
  PktHeaderSpec type1;
  type1.packetType = 1;
  PktHeaderSpec ignored;
  // Gives the packet the sender address that the ignorePacket row puts on the ignore list.
  ignored.origNet = 5030, ignored.origNode = 7;
  // A 3-byte text whose bytes, its NUL and ten more form the header of the
  // next message.
  PktMessageSpec first = withText("\x02\x01\x01");
  first.subject = "First";
  // The 3 text bytes, the NUL and these ten make 3 + 1 + 10 = 14, the size of a message header.
  // The fields added below complete that message, so the scan can go on with it and count 2.
  std::string tail(10, '\x01');
  for (const char* field : {"date", "to", "from", "Second", "text body\r"}) {
    tail += field;
    tail += '\0';
  }
  // Needed before the table, because several expected log lines contain the full path.
  const std::string name = In("X.PKT");

  std::vector<Case> cases = {
      {"to37",
       [&] { return PktBuilder().Message(good).Message(to37).End().Bytes(); },
       {},
       "Message with incorrect header!\r\n\r\n",
       '!',
       "Message with incorrect header! Rest of packet skipped!",
       true,
       0},
      {"toFrom36",
       [&] { return PktBuilder().Message(from36).End().Bytes(); },
       {},
       "1 msg(s) scanned, 0 UUE sections found.\r\n",
       ' ',
       "1 msg(s), 0 UUE sections found.",
       false,
       1},
      {"text64512",
       [&] { return PktBuilder().Message(withText(std::string(64512, 'x'))).End().Bytes(); },
       {},
       "Incorrect size of message!\r\n",
       '!',
       "Incorrect size of message! Packet scanning aborted!",
       true,
       0},
      {"text3",
       [&] { return PktBuilder().Message(first).Raw(tail).End().Bytes(); },
       {},
       "\r\nMsg size error! Correcting...\r\n",
       '!',
       "Msg size error!",
       true,
       2},
      {"type1",
       [&] { return PktBuilder(type1).Message(good).End().Bytes(); },
       {},
       "\n\rNot a type 2+ packet - ignored.\r\n",
       '+',
       "Not a type 2+ packet - ignored.",
       true,
       0,
       "Packet " + name},
      {"headerOnly",
       [&] { return PktBuilder().End().Bytes(); },
       {},
       "\r0 msg(s) scanned, 0 UUE sections found.\r\nMaking packet, wait...\r\n"
       "Packet size = 0, erasing...Ok.\r\n",
       '+',
       "REPACKED: " + name,
       false,
       0},
      {"ignorePacket", [&] { return PktBuilder(ignored).Message(good).End().Bytes(); },
       [] {
         IgnorePacketList.Insert("2:5030/7");
         Settings.Logging = kLoggingNorm;  // the packet is named all the same
       },
       " from: 2:5030/7.0\r\nPacket ignored.", '+',
       "Ignored.", true, 0, "Packet " + name + " from 2:5030/7.0"},
      {"notFound",
       [] { return std::string(); },
       {},
       "\n\rNot found: ",
       '+',
       "Not found or i/o error: " + name,
       true,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Settings.EnableRepack = 1;
    if (c.setup) c.setup();
    std::string original = c.build();
    // The notFound row builds an empty string, so no file is written and ScanPacket is given a
    // path that doesn't exist.
    if (!original.empty()) testkit::WriteFile(name, original);
    ScanPacket(name, run);

    // The console text has to appear somewhere in the output, so a row can give just the part that
    // matters to it.
    EXPECT_NE(env.out.find(c.console), std::string::npos) << env.out;
    EXPECT_TRUE(LogHas(c.logKind, c.log)) << LogText();
    if (!c.namedBefore.empty()) {
      std::string log = LogText();
      size_t named = log.find("  " + c.namedBefore + "\r\n");
      ASSERT_NE(named, std::string::npos) << log;
      // Steps over the line break of the naming line, to the start of the line that must follow it
      // directly.
      size_t next = log.find("\r\n", named) + 2;
      // Compares the end of that following line, counted back from its line break, so whatever the
      // log puts before the message doesn't matter.
      EXPECT_EQ(log.substr(log.find("\r\n", next) - c.log.size(), c.log.size()), c.log) << log;
    }
    EXPECT_EQ(run.TotalMessages, c.totalMessages);
    // This has to be tested first: notFound has packetStays set as well, but its inbound must be
    // empty.
    if (original.empty()) {
      EXPECT_TRUE(Inbound().empty());
    } else if (c.packetStays) {
      EXPECT_EQ(Inbound(), std::vector<std::string>{"X.PKT"});
      EXPECT_EQ(ReadFile(name), original);
      // The bytes count towards the run's total even where the messages of an abandoned packet
      // don't.
      EXPECT_EQ(run.TotalBytes, original.size());
    } else if (std::string(c.name) == "headerOnly") {
      EXPECT_EQ(Inbound(), std::vector<std::string>{"X.BAK"});  // backed up, then erased
      EXPECT_EQ(ReadFile(In("X.BAK")), original);
    } else {
      // Of the rows above, toFrom36 is the one that gets here. Its message is kept, so a new
      // packet stands beside the backup.
      EXPECT_EQ(Inbound(), (std::vector<std::string>{"X.BAK", "X.PKT"}));
    }
    if (std::string(c.name) == "text3") {
      EXPECT_EQ(packet.MsgNumber, 2);  // the 3 bytes began the next header
      EXPECT_EQ(run.Writer.CurSection.Subj, "Second");
    }
  }
}

// A packet that was not read whole is never replaced; what was found in it
// stays stored.
TEST_F(ScanPacketTest, AnomaliesWithholdTheReplacement) {
  // A field of 73 bytes is cut to 72 and its last byte skipped. With an
  // empty text and one zero byte after it, the rest of the packet then still
  // reads as a whole one: only the cut tells it was not.
  PktMessageSpec sub73 = EchoMsg("Long", std::string(73, 'S'), {});
  // Reading takes 72 bytes of the subject and skips the 73rd, which leaves the subject's NUL to be
  // read as an empty text. The real text's NUL and the extra zero byte then look like the closing
  // word.
  sub73.text = "";
  PktMessageSpec date73 = EchoMsg("Long", "date73 case", {});
  date73.text = "";
  // The NUL left over from the date reads as an empty To, and the later fields move up by one: To
  // is read as From, From as subject, subject as text. The last two zero bytes again look like the
  // closing word.
  date73.dateTime = std::string(73, 'D');
  std::string cutText = PktMessageBytes(EchoMsg("Cut", "cut", {"Hello"}));
  cutText.pop_back();  // no NUL at the end of the file
  struct Case {
    const char* name;
    std::string tail;  // after a message with a section
  } cases[] = {
      {"subject73", PktMessageBytes(sub73) + std::string(1, '\0')},
      {"date73", PktMessageBytes(date73) + std::string(1, '\0')},
      {"bytesAfterEnd", std::string(2, '\0') + "junk"},
      {"noEndWord", ""},
      {"cutHeader", std::string("\x02\x00\x01\x00", 4)},
      {"cutText", cutText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Settings.EnableRepack = 1;
    std::string name = In("X.PKT");
    // There is no End() here because the tail has to supply the closing word itself. With the
    // empty tail of noEndWord the file stops right after the first message.
    std::string original = PktBuilder().Message(SectionMsg("A.TXT")).Raw(c.tail).Bytes();
    testkit::WriteFile(name, original);
    ScanPacket(name, run);
    EXPECT_EQ(Inbound(), std::vector<std::string>{"X.PKT"});
    EXPECT_EQ(ReadFile(name), original);
    // The scan must decide against the repack before it starts one, not make a new packet and then
    // throw it away.
    EXPECT_EQ(env.out.find("Making packet"), std::string::npos);
    // The section of the intact first message counts although the packet as a whole is refused.
    EXPECT_EQ(packet.Sections, 1);
    EXPECT_FALSE(testkit::ListDir(dir / "base").empty());  // the section was stored
  }
}

// Plain echomail, a message with a section, a twit and a netmail.
TEST_F(ScanPacketTest, RepackKeepsMessagesWithTheKludgeAndBacksUp) {
  Settings.EnableRepack = 1;
  TwitNameList.Insert("BAD GUY");
  PktHeaderSpec header;
  // The password and product data are given values of their own so that the byte comparison below
  // would show a header that was rebuilt instead of copied.
  header.password = "secret";
  header.prodData = 0x12345678;
  PktMessageSpec plain = EchoMsg("Alice", "Plain", {"Hello all", "--- x", " * Origin: y"});
  plain.attribute = 0x0100;
  PktMessageSpec twit = EchoMsg("Bad Guy", "Twit", {"noise"});
  PktMessageSpec net = NetMsg("Bob", "Carol", {"Hi Carol"});
  net.origNode = 2, net.destNode = 1, net.attribute = 1;
  std::string original = PktBuilder(header)
                             .Message(plain)
                             .Message(SectionMsg("F.ZIP"))
                             .Message(twit)
                             .Message(net)
                             .End()
                             .Bytes();
  std::string name = In("X.PKT");
  testkit::WriteFile(name, original);
  ScanPacket(name, run);

  PktMessageSpec plainOut = plain;
  // "AREA:MY.ECHO\r" is 5 + 7 + 1 = 13 characters. The kludge belongs right behind that line,
  // because the area line has to stay first in the text.
  plainOut.text = "AREA:MY.ECHO\r" + RepackedBy() + plain.text.substr(13);
  PktMessageSpec netOut = net;
  // Netmail has no area line, so here the kludge opens the text.
  netOut.text = RepackedBy() + net.text;
  // The second and third messages are missing: one held a section, the other was a twit. Those
  // that stay keep their order and their message headers.
  std::string expected = testkit::PktHeaderBytes(header) + PktMessageBytes(plainOut) +
                         PktMessageBytes(netOut) + std::string(2, '\0');
  EXPECT_EQ(ReadFile(name), expected);
  EXPECT_EQ(ReadFile(In("X.BAK")), original);
  EXPECT_EQ(Inbound(), (std::vector<std::string>{"X.BAK", "X.PKT"}));
  EXPECT_EQ(packet.Kept, 2u);
  EXPECT_EQ(packet.Twits, 1u);
  EXPECT_EQ(run.TotalTwits, 1u);
  // All four messages count, also the two that are dropped: 2 kept, 1 with a section and 1 twit.
  EXPECT_EQ(run.TotalMessages, 4);
  EXPECT_EQ(run.TotalSections, 1);
  EXPECT_TRUE(LogHas('+', "TFrom:Bad Guy"));
  EXPECT_TRUE(LogHas('+', "TTo:  All"));
  EXPECT_TRUE(LogHas('+', "REPACKED: " + name));
  EXPECT_NE(env.out.find("X.PKT from: 2:5020/1.0\r\n"), std::string::npos);
  EXPECT_NE(env.out.find("\rMsg #    3 "), std::string::npos);
  EXPECT_NE(env.out.find("\r4 msg(s) scanned, 1 UUE sections found.\r\n"), std::string::npos);
}

// With -NoKludge and nothing to remove, the packet comes back byte for byte,
// odd AREA lines included; with the kludge those lines stay as they were.
TEST_F(ScanPacketTest, KeptMessagesCopyTheirAreaLineAsRead) {
  PktMessageSpec blankTag = EchoMsg("A", "blank tag", {"x"});
  blankTag.text = "AREA: SPACED\r" + blankTag.text.substr(13);
  PktMessageSpec longTag = EchoMsg("B", "long tag", {"y"}, std::string(90, 'L'));
  PktMessageSpec noCr;
  noCr.subject = "no CR";
  // The text is nothing but an area line without its carriage return, so the repack has to cope
  // with a line that ends at the text's NUL.
  noCr.text = "AREA:ONLY.TAG";
  PktMessageSpec empty;  // an empty netmail text is still a message
  empty.subject = "empty";
  empty.text = "";
  std::string original = PktBuilder()
                             .Message(EchoMsg("C", "plain", {"z"}))
                             .Message(blankTag)
                             .Message(longTag)
                             .Message(noCr)
                             .Message(NetMsg("D", "E", {"w"}))
                             .Message(empty)
                             .End()
                             .Bytes();
  std::string name = In("X.PKT");
  for (bool noKludge : {true, false}) {
    SCOPED_TRACE(noKludge);
    Fresh();
    Settings.EnableRepack = 1;
    Settings.CreateBackup = 0;
    run.NoKludge = noKludge;
    testkit::WriteFile(name, original);
    ScanPacket(name, run);
    EXPECT_EQ(Inbound(), std::vector<std::string>{"X.PKT"});
    std::string out = ReadFile(name);
    if (noKludge) {
      // Even the missing carriage return must not be added when no kludge is written.
      EXPECT_EQ(out, original);
    } else {
      EXPECT_NE(out.find("AREA: SPACED\r" + RepackedBy()), std::string::npos);
      EXPECT_NE(out.find("AREA:" + std::string(90, 'L') + "\r" + RepackedBy()), std::string::npos);
      // With a kludge the carriage return has to be added, or the kludge would run on from the
      // area tag.
      EXPECT_NE(out.find(std::string("AREA:ONLY.TAG\r") + RepackedBy() + '\0'), std::string::npos);
      // Searches for the subject with its NUL, the kludge and then the text's NUL, so the kludge
      // must be the whole of the new text.
      EXPECT_NE(out.find(std::string("empty\0", 6) + RepackedBy() + '\0'), std::string::npos);
      EXPECT_EQ(Subjects(out), Subjects(original));
    }
  }
}

// Which messages stay in the new packet under each filter.
TEST_F(ScanPacketTest, FilterTable) {
  PktMessageSpec netSection = SectionMsg("N.ZIP");
  // Without its area line the message counts as netmail, though it still carries a section.
  netSection.text = netSection.text.substr(std::string("AREA:MY.ECHO\r").size());
  netSection.subject = "net with section";
  PktMessageSpec toTwit = EchoMsg("Somebody", "to twit", {"hi"});
  toTwit.to = "BAD GUY";
  PktMessageSpec fromTwitAddr = EchoMsg("Nice Name", "twit address", {"hi"});
  fromTwitAddr.text = testkit::EchoText("MY.ECHO", "2:666/13 11111111", {"hi"});
  PktMessageSpec other = SectionMsg("O.ZIP");
  other.text = "AREA:OTHER.AREA\r" + other.text.substr(13);
  other.subject = "other area";
  std::string original = PktBuilder()
                             .Message(EchoMsg("Alice", "plain", {"hello"}))
                             .Message(SectionMsg("E.ZIP"))
                             .Message(netSection)
                             .Message(toTwit)
                             .Message(fromTwitAddr)
                             .Message(other)
                             .End()
                             .Bytes();
  struct Case {
    const char* name;
    std::function<void()> setup;
    // Subjects expected in the new packet, in packet order. A message missing from this list must
    // have been removed.
    std::vector<std::string> kept;
  } cases[] = {
      {"repack",
       [] { Settings.EnableRepack = 1; },
       {"plain", "net with section", "to twit", "twit address"}},
      {"repackNetmail",
       [] {
         // The first row shows that EnableRepack alone leaves netmail with a section in place; the
         // second setting is what lets it be removed.
         Settings.EnableRepack = 1;
         Settings.RepackNetmail = 1;
       },
       {"plain", "to twit", "twit address"}},
      {"ignoreNetmail",
       [] {
         // Same settings as the row before, but the netmail's sender is on the list, so the
         // message stays after all.
         Settings.EnableRepack = 1;
         Settings.RepackNetmail = 1;
         IgnoreNetmailList.Insert("2:5020/2");
       },
       {"plain", "net with section", "to twit", "twit address"}},
      {"twitFull",
       [] {
         // Repacking is off here and in the other twit rows, so messages with sections stay. A
         // twit is enough to have the packet rewritten without its message.
         TwitNameList.Insert("BAD GUY");
         Settings.TwitCheckMode = 1;
       },
       {"plain", "E.ZIP", "net with section", "twit address", "other area"}},
      {"twitNorm",  // without FULL the To is not looked at
       [] { TwitNameList.Insert("BAD GUY"); },
       {"plain", "E.ZIP", "net with section", "to twit", "twit address", "other area"}},
      {"twitAddress",
       [] { TwitAddressList.Insert("2:666/*"); },
       {"plain", "E.ZIP", "net with section", "to twit", "other area"}},
      {"excludeArea",
       [] {
         // Without ScanAreaGiven the list names areas to leave alone, so O.ZIP stays and E.ZIP
         // goes.
         Settings.EnableRepack = 1;
         AreaList.Insert("OTHER.*");
       },
       {"plain", "net with section", "to twit", "twit address", "other area"}},
      {"scanArea",
       [] {
         // ScanAreaGiven turns the same list round: now its areas are the ones scanned, so O.ZIP
         // goes and E.ZIP stays.
         Settings.EnableRepack = 1;
         Settings.ScanAreaGiven = 1;
         AreaList.Insert("OTHER.*");
       },
       {"plain", "E.ZIP", "net with section", "to twit", "twit address"}},
      {"removeR",
       [] {
         // Removal by rule works without EnableRepack and reaches no further than the rule's mask:
         // E.ZIP in MY.ECHO goes, while the section in the other area and the one in netmail stay.
         Settings.RemoveGiven = 1;
         auto rule = std::make_unique<TResultRule>();
         rule->AreaMask = "MY.ECHO";
         rule->RemoveMsg = 1;
         ResultDirList.push_back(std::move(rule));
       },
       {"plain", "net with section", "to twit", "twit address", "other area"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Settings.CreateBackup = 0;
    c.setup();
    std::string name = In("X.PKT");
    testkit::WriteFile(name, original);
    ScanPacket(name, run);
    EXPECT_EQ(Subjects(ReadFile(name)), c.kept);
  }
}

// Fake copies as they are written, and their rising MSGID serials.
TEST_F(ScanPacketTest, FakeCopies) {
  PktMessageSpec sec = SectionMsg("F.ZIP");
  // An origin different from the second message's shows that a copy takes the address of its own
  // source message.
  sec.origNet = 5020, sec.origNode = 2;
  PktMessageSpec sec2 = SectionMsg("G.ZIP");
  PktMessageSpec netSection = SectionMsg("N.ZIP");
  netSection.text = netSection.text.substr(13);  // netmail: never faked
  std::string original = PktBuilder().Message(sec).Message(sec2).Message(netSection).End().Bytes();
  std::string body = sec.text.substr(13);
  std::string body2 = sec2.text.substr(13);
  DosDateTime now;
  // Has to agree with the clock the scan sees, because the serials expected below are computed
  // from it.
  now.Year = 2026, now.Month = 12, now.Day = 31, now.Hour = 10;
  uint32_t t = static_cast<uint32_t>(DateTimeToUnix(now));
  auto fake = [](PktMessageSpec m, const std::string& area, const std::string& kludges,
                 const std::string& text) {
    // The order of the lines is part of the check: new area, real area, program line, an optional
    // MSGID, then the source text without its own area line.
    m.text = "AREA:" + area + "\r\x01REAL_UUE:MY.ECHO\r\x01UUEID: veldrim v1.5\r" + kludges + text;
    return m;
  };
  auto atSign = [](std::string text) {
    // Under a changed address the copy gets a new MSGID, and the old one must no longer read as a
    // kludge. Replacing its leading control character with '@' keeps the line as plain text of the
    // same length.
    text[text.find("\x01MSGID: ")] = '@';
    return text;
  };
  struct Case {
    const char* name;
    uint8_t mode;
    std::string changeAddress;
    std::string expectedMessages;
  };
  PktMessageSpec moved = sec, moved2 = sec2;
  moved.origNet = moved2.origNet = 5099;
  moved.origNode = moved2.origNode = 77;
  // Mode 1 derives the area of the copy from the real area, while mode 2 collects the copies in a
  // single area. In the last row the second serial is t + 1, so two copies made in the same second
  // still have different MSGIDs.
  Case cases[] = {
      {"yes", 1, "",
       PktMessageBytes(fake(sec, "VELDRIM.MY.ECHO", "", body)) +
           PktMessageBytes(fake(sec2, "VELDRIM.MY.ECHO", "", body2))},
      {"single", 2, "",
       PktMessageBytes(fake(sec, "VELDRIM.ALL.UUE", "", body)) +
           PktMessageBytes(fake(sec2, "VELDRIM.ALL.UUE", "", body2))},
      {"changeAddress", 2, "2:5099/77",
       PktMessageBytes(fake(moved, "VELDRIM.ALL.UUE", "\x01MSGID: 2:5099/77 " + LongToHex(t) + "\r",
                            atSign(body))) +
           PktMessageBytes(fake(moved2, "VELDRIM.ALL.UUE",
                                "\x01MSGID: 2:5099/77 " + LongToHex(t + 1) + "\r", atSign(body2)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Settings.EnableRepack = 1;
    Settings.CreateBackup = 0;
    Settings.FakeUueMode = c.mode;
    Settings.ChangeAddress = c.changeAddress;
    std::string name = In("X.PKT");
    testkit::WriteFile(name, original);
    ScanPacket(name, run);
    PktMessageSpec netKept = netSection;
    netKept.text = RepackedBy() + netSection.text;
    // The copies stand where their source messages stood and the sources themselves are gone. The
    // netmail, with its section, is kept and gets the repack kludge instead.
    std::string expected = testkit::PktHeaderBytes(PktHeaderSpec()) + c.expectedMessages +
                           PktMessageBytes(netKept) + std::string(2, '\0');
    EXPECT_EQ(ReadFile(name), expected);
    EXPECT_EQ(packet.Fakes, 2u);
  }
}

TEST_F(ScanPacketTest, FakeAreaListAndDisableRepack) {
  std::string original = PktBuilder().Message(SectionMsg("F.ZIP")).End().Bytes();
  std::string name = In("X.PKT");
  // A FAKEUUEAREA list that doesn't name the area: no copy.
  Settings.FakeUueMode = 1;
  Settings.CreateBackup = 0;
  // The section's area is MY.ECHO, which this mask doesn't match, so the list blocks the copy
  // although the mode asks for one.
  FakeUueAreaList.Insert("OTHER.*");
  testkit::WriteFile(name, original);
  ScanPacket(name, run);
  EXPECT_EQ(packet.Fakes, 0u);
  // From a DISABLEREPACK address the packet is not touched at all.
  FakeUueAreaList.clear();
  // With the area list empty again a copy would be due, so the sender's address is the one thing
  // left to prevent it.
  DisableRepackList.Insert("2:5020/1");
  testkit::WriteFile(name, original);
  ScanPacket(name, run);
  EXPECT_EQ(ReadFile(name), original);
  EXPECT_EQ(packet.Fakes, 0u);
  EXPECT_EQ(Inbound(), std::vector<std::string>{"X.PKT"});
}

TEST_F(ScanPacketTest, DeleteAfterScanErasesWithoutRepacking) {
  Settings.DeleteAfterScan = 1;
  // Both settings are on to show that deletion wins: the inbound ends up empty, with neither a new
  // packet nor a backup in it.
  Settings.EnableRepack = 1;
  std::string name = In("X.PKT");
  testkit::WriteFile(name, PktBuilder().Message(SectionMsg("F.ZIP")).End().Bytes());
  ScanPacket(name, run);
  EXPECT_TRUE(Inbound().empty());
  EXPECT_EQ(packet.Sections, 1);
}

// A tosser appends a message (over the closing word, then a new one) while
// the base is synced before the packet is replaced or erased: the message
// stays in the inbound for the next run, as it stands.
TEST_F(ScanPacketTest, MessageAppendedDuringTheSyncIsKept) {
  const std::string late = testkit::PktMessageBytes(EchoMsg("Late", "Hello", {"came late"}));
  for (bool deleteAfter : {false, true}) {
    SCOPED_TRACE(deleteAfter ? "DELETEAFTERSCAN" : "ENABLEREPACK");
    Fresh();
    Settings.EnableRepack = 1;
    Settings.DeleteAfterScan = deleteAfter;
    Settings.CreateBackup = 0;
    std::string name = In("X.PKT");
    const std::string original = PktBuilder().Message(SectionMsg("F.ZIP")).End().Bytes();
    testkit::WriteFile(name, original);
    int syncs = 0;
    env.OnSync([&] {
      // Acts on the first sync alone. A run can sync more than once, and a second call would
      // append the message again.
      if (syncs++ > 0) return;
      std::string bytes = ReadFile(name);
      // Drops the closing word so that the late message starts where it stood; a new closing word
      // then follows the message.
      bytes.resize(bytes.size() - 2);
      testkit::WriteFile(name, bytes + late + std::string(2, '\0'));
    });
    ScanPacket(name, run);
    // The callback refers to locals of this loop pass, so it has to be removed before they go out
    // of scope.
    env.OnSync(nullptr);
    EXPECT_EQ(packet.Sections, 1);
    EXPECT_EQ(Inbound(), std::vector<std::string>{"X.PKT"});
    // What is left is the 58-byte header, the late message and a closing word. The scanned message
    // is gone, and the late one has no kludge because this run never processed it. Both modes must
    // give the same bytes.
    EXPECT_EQ(ReadFile(name), original.substr(0, 58) + late + std::string(2, '\0'));
  }
}

TEST_F(ScanPacketTest, DeleteAfterScanKeepsAPacketNotReadWhole) {
  Settings.DeleteAfterScan = 1;
  std::string name = In("X.PKT");
  // Cut inside the second message: its text never reaches the scanner.
  std::string bytes =
      PktBuilder().Message(SectionMsg("F.ZIP")).Message(SectionMsg("G.ZIP")).End().Bytes();
  // The 40 bytes are the closing word, the NUL of the text and the last 37 bytes of the text
  // itself.
  bytes.resize(bytes.size() - 40);
  testkit::WriteFile(name, bytes);
  ScanPacket(name, run);
  // Deletion would lose the second section for good, so a packet that ends too early has to
  // survive even with deletion on.
  EXPECT_EQ(ReadFile(name), bytes);
}

TEST_F(ScanPacketTest, NoFreeBackupNameLeavesThePacket) {
  Settings.EnableRepack = 1;
  std::string name = In("X.PKT");
  std::string original = PktBuilder().Message(SectionMsg("F.ZIP")).End().Bytes();
  testkit::WriteFile(name, original);
  testkit::WriteFile(In("X.BAK"), "");
  for (int i = 0; i <= 0xFF; ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "X.b%02X", i);
    testkit::WriteFile(In(ext), "");
  }
  ScanPacket(name, run);
  EXPECT_EQ(ReadFile(name), original);
  // X.PKT, X.BAK and the 256 numbered names make 258, so a leftover temporary file would show in
  // the count.
  EXPECT_EQ(Inbound().size(), 258u);  // nothing added
  EXPECT_TRUE(LogHas('!', "No free backup name for " + name + ", packet left as it was."));
}

}  // namespace

namespace {

// Packets are hostile input: cut and damaged ones never crash the reader,
// and never leave a file of the repack behind.
TEST_F(ScanPacketTest, DamagedPacketsLeaveNoTrace) {
  std::string good = PktBuilder()
                         .Message(EchoMsg("Alice", "plain", {"hello", "SEEN-BY: 1/2"}))
                         .Message(SectionMsg("F.ZIP"))
                         .Message(NetMsg("Bob", "Carol", {"hi"}))
                         .End()
                         .Bytes();
  // A fixed seed makes the rounds the same in every run, so the round number in a failure is
  // enough to repeat it.
  uint32_t seed = 12345;
  // Relies on unsigned arithmetic wrapping at 32 bits, which is well defined.
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Fresh();
    CloseLog();
    Settings.Quiet = 1;
    Settings.EnableRepack = 1;
    Settings.FakeUueMode = 1;
    // Together with the fake mode this sends the damaged bytes through the code that rewrites the
    // MSGID as well.
    Settings.ChangeAddress = "2:5099/1";
    std::string bad = good;
    // Every fourth round also cuts the packet, to anything from 0 bytes up to one less than its
    // full size.
    if (round % 4 == 0) bad.resize(next() % bad.size());
    // Between 1 and 4 positions are overwritten. The new value is taken from above the low eight
    // bits, since the lowest bits of such a generator repeat after very few steps.
    for (int flips = 1 + next() % 4; flips > 0; --flips)
      if (!bad.empty()) bad[next() % bad.size()] = static_cast<char>(next() >> 8);
    testkit::WriteFile(In("X.PKT"), bad);
    // Ending the run with a fatal error is an accepted result. The exception must still unwind
    // through the scan, because the destructor of the new packet is what erases its temporary
    // file.
    try {
      ScanPacket(In("X.PKT"), run);
    } catch (const FatalExit&) {
    }
    // A PKnnnnnn.TMP left in the inbound would fail here. Either of the two permitted names may be
    // missing, since damage can change what becomes of the packet.
    for (const auto& name : Inbound()) EXPECT_TRUE(name == "X.PKT" || name == "X.BAK") << name;
  }
}

}  // namespace
