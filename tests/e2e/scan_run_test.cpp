// The built scan in a temporary node: what it prints and logs, its options,
// the flag files and the free-space test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/base_lock.h"
#include "platform/env.h"
#include "common/program.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/tmux_session.h"

namespace {

using e2e::Node;
using testkit::ReadFile;

// The loop appends a whole string each time because the character takes three bytes in UTF-8: the
// rule is 79 columns wide but 237 bytes long.
const std::string kRule = [] {
  std::string s;
  for (int i = 0; i < 79; ++i) s += "\u2500";  // C4h on the console
  return s;
}();
const std::string kMark = "\u25A0";  // FEh on the console

// A packet with one plain message and one file in a single section.
std::string SmallPacket() {
  // The tests count on this content: it gives 2 messages and 1 section in the statistics, and
  // TINY.j00 as the index in the base.
  testkit::PktHeaderSpec header;
  header.destNode = 100;
  testkit::PktBuilder b(header);
  testkit::PktMessageSpec plain;
  plain.subject = "Hello";
  plain.text = testkit::EchoText("FIDO.CHAT", "2:5020/1 6a000001", {"Just talk."});
  b.Message(plain);
  testkit::PktMessageSpec file;
  file.subject = "tiny.txt";
  // The 11 bytes fit on one encoded line, far below the 40 allowed in a section, so element 0 is
  // the whole file.
  file.text = testkit::EchoText("FILES.UUE", "2:5020/1 6a000002",
                                poster::PostFile("tiny.txt", "tiny file\r\n", 40)[0]);
  b.Message(file);
  b.End();
  return b.Bytes();
}

// True when want appears in lines in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& want) {
  // The position moves forward and does not go back, so with lines A, B, C the wanted A, C passes,
  // while C, A fails on A. Lines are compared whole, and an empty want succeeds.
  size_t at = 0;
  for (const std::string& w : want) {
    while (at < lines.size() && lines[at] != w) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "missing or out of order: " << w;
    // Stepping past the match means a line wanted twice has to be there twice.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The value is rounded half away from zero before it is printed, since printf may settle an exact
// tie the other way: 0.25 becomes 0.3 here, where "%.1f" by itself commonly gives 0.2.
std::string OneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10) / 10);
  return buf;
}

TEST(ScanRun, StatisticsOnTheConsoleAndTheLogBlock) {
  Node node;
  node.Configure();
  const std::string pkt = SmallPacket();
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", pkt);
  testkit::WriteFile(node.Inbound() + "PK000001.PKT", pkt);  // a repacked one: never scanned

  auto r = node.Scan({"-NoColor", "-DrvNfo"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "colour escapes under -NoColor";

  const std::string bytes = std::to_string(pkt.size());
  // The clock of the run is fixed, so no time passes and the elapsed time is taken as one
  // hundredth of a second. A packet of 2048 bytes would be 2 KB in that hundredth, which gives
  // 200.0, although the statistics print 0.0 sec.
  const std::string speed = OneDecimal(pkt.size() / 1.0 / 1024 * 100);  // elapsed 0 counts as 1
  // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
  // prefix.
  EXPECT_EQ(r.out.rfind("* VELDRIM/DPMI v1.5 Scanner part.\r\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Logging to: " + node.Log() + "\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kMark + " Scanning device info... 7 devices.\r\n"), std::string::npos);
  EXPECT_NE(r.out.find(kMark + " Scanning " + node.Inbound() + "*.PKT...\r\n"), std::string::npos)
      << r.out;
  // The counts are those of one packet. If PK000001.PKT, which has the same content and also
  // matches the mask, were read too, they would be 4 messages in 2 packets.
  const std::string stats = kRule + "\r\n" + kMark + " " + bytes +
                            " byte(s) of 2 msg(s) in 1 packet(s) on 1 dir(s) scanned, \r\n" +
                            kMark + " 0.0 sec., " + speed + " kb/sec., " +
                            "1 uue section(s) found. \r\n" + kRule + "\r\n" + kMark +
                            " Done.\r\n\r\n";
  // Without this check a shorter output would make the subtraction below wrap around, and substr
  // would throw instead of reporting a failed test.
  ASSERT_GE(r.out.size(), stats.size());
  EXPECT_EQ(r.out.substr(r.out.size() - stats.size()), stats) << r.out;

  auto log = e2e::Lines(ReadFile(node.Log()));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "----------  30/11/26, VELDRIM/DPMI v1.5 Scanner part.");
  // The times can be written out because the run's clock stands still at 12:00:00. InOrder allows
  // other lines in between, so a new log line does not break this list, but a changed or moved one
  // does.
  EXPECT_TRUE(InOrder(log, {
      "  12:00:00  * Scanner mode *",
      "+ 12:00:00  Devices: 7",
      "+ 12:00:00  DRV: AUX", "+ 12:00:00  DRV: CLOCK$", "+ 12:00:00  DRV: COM",
      "+ 12:00:00  DRV: CON", "+ 12:00:00  DRV: LPT", "+ 12:00:00  DRV: NUL",
      "+ 12:00:00  DRV: PRN",
      "+ 12:00:00  In  path: " + node.Inbound(),
      "+ 12:00:00  Out path: " + node.Base(),
      "+ 12:00:00  Scanning " + node.Inbound() + "*.PKT...",
      "- 12:00:00  " + bytes + "b, 2 msg(s), 1 packets, 1 UUE",
      "+ 12:00:00  " + speed + " Kb/Sec.",
      "----------  30/11/26, Done.",
  }));
  // InOrder would accept lines after the last one wanted, so the end of the log is checked by
  // itself.
  EXPECT_EQ(log.back(), "----------  30/11/26, Done.");
}

TEST(ScanRun, NoPacketsGiveNoStatisticsAndLeaveTheReadyList) {
  Node node;
  node.Configure({"PKT_EXTENSIONS PKT,OUT"});
  // The list is filled beforehand to show that a run without packets leaves it as it was, where a
  // run that scans packets writes its own.
  testkit::WriteFile(node.ReadyList(), "from an earlier run\r\n");
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Each mask built from PKT_EXTENSIONS reports separately that it found nothing.
  for (const char* ext : {"*.OUT", "*.PKT"})
    EXPECT_NE(r.out.find(node.Inbound() + ext + " file(s) not found!\r\n"), std::string::npos)
        << r.out;
  EXPECT_EQ(r.out.find("byte(s) of"), std::string::npos);
  const std::string done = kMark + " Done.\r\n\r\n";
  ASSERT_GE(r.out.size(), done.size());
  EXPECT_EQ(r.out.substr(r.out.size() - done.size()), done);
  EXPECT_EQ(ReadFile(node.ReadyList()), "from an earlier run\r\n");
}

TEST(ScanRun, QuietPrintsNothingAndStillScans) {
  Node node;
  node.Configure();
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", SmallPacket());
  auto r = node.Scan({"-Quiet"});
  EXPECT_EQ(r.exitCode, 0);
  // Quiet covers the banner and the statistics too, so the output has to be empty to the last
  // byte.
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(node.List("base").empty());
}

TEST(ScanRun, HelpAndUnknownOptionEndWith255) {
  Node node;
  node.Configure();
  auto help = node.Scan({"-?"});
  EXPECT_EQ(help.exitCode, 255);
  // The line feed before the carriage return after the banner is part of the expected text and
  // must stay in that order.
  EXPECT_EQ(help.out.rfind("* VELDRIM/DPMI v1.5 Scanner part.\r\n\n\rSyntax: SCAN.EXE", 0), 0u)
      << help.out;
  EXPECT_NE(help.out.find("  -Quiet    Be quiet\r\n  -NoColor  B/W mode\r\n"), std::string::npos);
  EXPECT_FALSE(testkit::Exists(node.Log())) << "help runs before the log is opened";

  // A short form of -Quiet is not accepted, and the message gives the option back in upper case.
  auto unknown = node.Scan({"-q"});
  EXPECT_EQ(unknown.exitCode, 255);
  EXPECT_NE(unknown.out.find("! Error: Unknown parameter: -Q"), std::string::npos) << unknown.out;
  EXPECT_EQ(unknown.out.find("VELDRIM/DPMI"), std::string::npos) << "fatal before the banner";
}

TEST(ScanRun, ConfigurationErrorsEndWith255) {
  Node node;
  // The 7 in the expected message is the place of this keyword in the file, after the lines that
  // Configure writes itself. Adding or removing one of those changes the number.
  node.Configure({"NO_SUCH_KEYWORD yes"});
  auto r = node.Scan();
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.out.find("! Error: Unknown keyword in line (7): \"NO_SUCH_KEYWORD\" !"),
            std::string::npos)
      << r.out;

  Node bare;  // no VELDRIM.CFG at all
  auto missing = bare.Scan();
  EXPECT_EQ(missing.exitCode, 255);
  EXPECT_NE(missing.out.find("! Error: Error reading configuration file!"), std::string::npos)
      << missing.out;
}

TEST(ScanRun, PacketOrDirectoryNamedOnTheCommandLine) {
  Node node;
  node.Configure();  // PKT_PATH is the inbound; the command line names another place
  testkit::TempDir elsewhere;
  const std::string pkt = SmallPacket();
  testkit::WriteFile(elsewhere / "0000bbbb.pkt", pkt);
  testkit::WriteFile(elsewhere / "0000cccc.pkt", pkt);

  // A directory on the command line takes the place of PKT_PATH: the count is 1 directory, so the
  // configured inbound is not added to it.
  auto dir = node.Scan({"-NoColor", elsewhere.path()});
  ASSERT_EQ(dir.exitCode, 0) << dir.out;
  EXPECT_NE(dir.out.find("in 2 packet(s) on 1 dir(s) scanned"), std::string::npos) << dir.out;

  // With a file named, 0000cccc.pkt in the same directory is left out, so the count falls from 2
  // packets to 1.
  auto one = node.Scan({"-NoColor", elsewhere / "0000bbbb.pkt"});
  ASSERT_EQ(one.exitCode, 0) << one.out;
  EXPECT_NE(one.out.find("in 1 packet(s) on 1 dir(s) scanned"), std::string::npos) << one.out;
}

// A directory from a PKT_PATH list file is a directory even without its
// trailing separator: its packets are scanned.
TEST(ScanRun, ListedPacketDirectoryWithoutSeparatorIsScanned) {
  Node node;
  // Inbound() ends with its separator, as its use as a plain prefix shows; dropping the last
  // character gives the form under test.
  std::string dir = node.Inbound();
  dir.pop_back();
  testkit::WriteFile(node.Path("dirs.lst"), dir + "\r\n");
  // The configuration is written by hand here because PKT_PATH has to name the list file, with @
  // in front, and not a directory.
  testkit::WriteFile(node.Path("VELDRIM.CFG"), "UUE_PATH " + node.Base() + "\r\nPKT_PATH @" +
                                                   node.Path("dirs.lst") + "\r\nLOGFILE " +
                                                   node.Log() + "\r\n");
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", SmallPacket());
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("in 1 packet(s) on 1 dir(s) scanned"), std::string::npos) << r.out;
  // The index shows that the packet was really read and its section stored, beyond being counted.
  EXPECT_TRUE(testkit::Exists(node.Base() + "TINY.j00"));
}

// What a killed run left is removed by the next one, logged; what a run
// beside it holds (its lock on the open file), and files of other programs
// that only match the pattern, stay.
TEST(ScanRun, StaleTemporariesOfOursAreRemoved) {
  Node node;
  node.Configure();
  const std::string header = testkit::PktHeaderBytes(testkit::PktHeaderSpec{});
  // The scanner's own first line is what marks a section file as ours, even when the rest of it
  // was cut off.
  const std::string section = "\xFE Generated by VELDRIM/DPMI v1.5 (c) The Veldrim developers\r\n";
  // These stand for runs killed at different points: a packet with its header and end, a section
  // broken off early, the start of an index, and files created but still empty. An empty one has
  // no content to be known by and goes by its name.
  const std::string stale[] = {node.Inbound() + "PK000001.TMP", node.Inbound() + "PK00abcd.TMP",
                               node.Base() + "VLDW000.$$$", node.Base() + "VLDW001.$$$",
                               node.Base() + "VLDW002.$$$"};
  testkit::WriteFile(stale[0], header + std::string(2, '\0'));
  testkit::WriteFile(stale[1], "");
  testkit::WriteFile(stale[2], section + "* File: X.ZIP");
  // The length is passed because the literal starts with zero bytes; without it the string would
  // end at the first one and be empty.
  testkit::WriteFile(stale[3], std::string("\0\0\0\x14", 4) + "index");
  testkit::WriteFile(stale[4], "");
  // The first two have names of the right form, so their content has to save them. The third has
  // four digits after PK where the stale ones have six.
  const std::string foreign[] = {node.Inbound() + "PK000003.TMP", node.Base() + "VLDW003.$$$",
                                 node.Inbound() + "PK0001.TMP"};
  for (const std::string& f : foreign) testkit::WriteFile(f, "another program's data");
  const std::string held = node.Inbound() + "PK000002.TMP";
  // This one starts with a valid packet header like the first stale file, so the lock is what
  // keeps it.
  testkit::WriteFile(held, header);
  std::unique_ptr<platform::File> holder;
  ASSERT_EQ(platform::HostEnv()->Open(held, platform::OpenMode::kRead, &holder), platform::kDosOk);
  // The lock lasts as long as holder does, so holder has to stay open until the first scan has
  // ended.
  ASSERT_EQ(holder->Lock(), platform::kDosOk);

  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string log = ReadFile(node.Log());
  for (const std::string& f : stale) {
    EXPECT_FALSE(testkit::Exists(f)) << f;
    EXPECT_NE(log.find("Stale temporary removed: " + f), std::string::npos) << f;
  }
  for (const std::string& f : foreign) EXPECT_TRUE(testkit::Exists(f)) << f;
  EXPECT_EQ(ReadFile(held), header);
  // Closing the file gives up the lock. The same file with the same bytes is then removed by the
  // next run, which shows that the lock had protected it.
  holder.reset();
  r = node.Scan();
  EXPECT_FALSE(testkit::Exists(held));
}

TEST(ScanRun, ErrorFlagRefusesTheStart) {
  // FLAGS_PATH is set in every case, so the two flags placed in the program directory show that
  // this directory is still looked at as well.
  struct Case {
    const char* flag;
    bool inFlagsPath;
  } cases[] = {{"_FAIL_.VLD", false}, {"_SPACE_.VLD", false}, {"_FAIL_.VLD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // A fresh node for each case keeps the flag of one case from refusing the run of the next.
    Node node;
    std::filesystem::create_directories(node.Path("flags"));
    node.Configure({"FLAGS_PATH " + node.Path("flags/")});
    const std::string pkt = SmallPacket();
    testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", pkt);
    testkit::WriteFile((c.inFlagsPath ? node.Path("flags/") : node.Dir()) + c.flag, "");

    auto r = node.Scan();
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find("! Error: Error flag active!"), std::string::npos) << r.out;
    auto log = e2e::Lines(ReadFile(node.Log()));
    // The log is open before the flags are looked at, so the refusal is written there and the
    // block still gets its closing line.
    EXPECT_TRUE(InOrder(log, {"! 12:00:00  Can't start program until error flag active!",
                              "! 12:00:00  Fatal: Error flag active!",
                              "----------  30/11/26, Done."}));
    EXPECT_EQ(ReadFile(node.Inbound() + "0000aaaa.pkt"), pkt);
    // Not even the lock file is there: the refusal comes before the base is touched. A run that
    // stops for lack of space, as in the next test, does leave the lock.
    EXPECT_TRUE(node.List("base").empty());
  }
}

TEST(ScanRun, LowDiskSpaceRaisesTheSpaceFlagAndLeavesThePacket) {
  for (bool flagsPath : {false, true}) {
    SCOPED_TRACE(flagsPath ? "FLAGS_PATH" : "program directory");
    Node node;
    std::filesystem::create_directories(node.Path("flags"));
    node.Configure(flagsPath ? std::vector<std::string>{"FLAGS_PATH " + node.Path("flags/")}
                             : std::vector<std::string>{});
    const std::string pkt = SmallPacket();
    testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", pkt);

    // The hook sets the free space the scan sees, so no disk has to be filled. Running short is
    // not a fatal error, and the exit code stays 0.
    auto r = node.Scan({"-NoColor"}, {"VELDRIM_TEST_DISKFREE=150000"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Out of disk space!\r\n"), std::string::npos) << r.out;
    const std::string flag = (flagsPath ? node.Path("flags/") : node.Dir()) + "_SPACE_.VLD";
    EXPECT_TRUE(testkit::Exists(flag));
    // The size is logged in whole kilobytes, so this small packet shows as 0k.
    EXPECT_TRUE(InOrder(e2e::Lines(ReadFile(node.Log())),
                        {"$ 12:00:00  " + node.Inbound() +
                         "0000aaaa.pkt, 0k ignored due to out of free disk space!"}));
    EXPECT_EQ(ReadFile(node.Inbound() + "0000aaaa.pkt"), pkt);
    EXPECT_EQ(node.List("base"), std::vector<std::string>{kBaseLockName});  // only the lock of the run

    // The flag outlives the run: the next start is refused until it is removed.
    auto again = node.Scan();
    // The hook is not given this time, so the flag file is what refuses the start and not the
    // space itself.
    EXPECT_EQ(again.exitCode, 255);
    EXPECT_NE(again.out.find("Error flag active!"), std::string::npos);
  }
}

TEST(ScanRun, OutOfSpaceStopsOnlyTheMaskBeingScanned) {
  Node node;
  // The extensions are separated by a space here and by a comma in the test without packets; both
  // forms give two masks.
  node.Configure({"PKT_EXTENSIONS PKT OUT"});
  // 300 KB of plain mail: with 400 KB free it needs more than there is.
  testkit::PktBuilder big;
  for (int i = 0; i < 5; ++i) {
    testkit::PktMessageSpec m;
    m.text = testkit::EchoText("FIDO.CHAT", "", {std::string(62000, 'x')});
    big.Message(m);
  }
  big.End();
  // Five texts of 62000 bytes are 310000, just over the 307200 asked for here. The packet is still
  // smaller than the 409600 bytes reported free, so the scan has to want more room than the
  // packet's own size.
  ASSERT_GT(big.Bytes().size(), 300u * 1024);
  const std::string small = SmallPacket();
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", big.Bytes());
  testkit::WriteFile(node.Inbound() + "0000bbbb.pkt", small);
  testkit::WriteFile(node.Inbound() + "0000cccc.out", small);

  auto r = node.Scan({"-NoColor"}, {"VELDRIM_TEST_DISKFREE=409600"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Out of disk space!\r\n"), std::string::npos) << r.out;
  // The first packet stops *.PKT, so the small one after it waits too; *.OUT goes on.
  EXPECT_EQ(r.out.find("0000bbbb.pkt from"), std::string::npos) << r.out;
  // The same small packet is refused with 150000 bytes free in the test above and accepted with
  // 409600, so the space needed does not depend on the free space of an earlier refusal.
  EXPECT_NE(r.out.find("0000cccc.out from"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("in 1 packet(s) on 1 dir(s) scanned"), std::string::npos) << r.out;
  // The flag is raised although the run went on and scanned a packet, so the next start would be
  // refused.
  EXPECT_TRUE(testkit::Exists(node.Dir() + "_SPACE_.VLD"));
}

}  // namespace

namespace {

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A tosser appends a message to a packet while scan syncs the base before
// replacing it (the sync hook stands for it): with CREATEBACKUP the backup
// keeps the packet as it then was, and the repacked packet carries the late
// message, which the next run reads as any other.
TEST(ScanRun, MessageAppendedDuringTheSyncIsKeptWithBackups) {
  Node node;
  node.Configure({"ENABLEREPACK YES", "CREATEBACKUP YES"});
  const std::string packet = node.Inbound() + "0000aaaa.pkt";
  testkit::WriteFile(packet, SmallPacket());
  testkit::PktMessageSpec late;
  late.subject = "Late";
  late.text = testkit::EchoText("FIDO.CHAT", "2:5020/1 6a000003", {"came late"});
  // The file holds the bytes of one message without a packet header, since it is added to a packet
  // that already has one.
  testkit::WriteFile(node.Path("late.bin"), testkit::PktMessageBytes(late));

  // The hook takes the file to append to and the file with the bytes, joined by an equals sign.
  auto r = node.Scan({"-NoColor"}, {"VELDRIM_TEST_SYNC_APPEND=" + packet + "=" + node.Path("late.bin")});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> inbound = node.List("inbound");
  ASSERT_EQ(inbound.size(), 2u) << "the packet and its backup";
  // Where the backup comes in the listing depends on its name, so it is taken to be the entry that
  // is not the packet.
  const std::string backup = node.Inbound() + (inbound[0] == "0000aaaa.pkt" ? inbound[1] : inbound[0]);
  const std::string repacked = ReadFile(packet);
  // Exactly one copy is wanted: 0 would mean that the late message was lost in the replacement, 2
  // that it was written twice.
  EXPECT_EQ(Count(repacked, "came late"), 1u);
  EXPECT_EQ(Count(repacked, "Just talk."), 1u);
  EXPECT_EQ(Count(repacked, "begin 644"), 0u) << "the section left the packet";
  EXPECT_EQ(Count(ReadFile(backup), "came late"), 1u);
  // A packet ends with two zero bytes, and the repacked one has to close that way after the late
  // message as well.
  EXPECT_EQ(repacked.substr(repacked.size() - 2), std::string(2, '\0'));
  EXPECT_EQ(node.List("base").size(), 3u) << "index, section file, lock";

  r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The second run reads the late message as plain mail, so it stays in the packet and is not
  // doubled.
  EXPECT_EQ(Count(ReadFile(packet), "came late"), 1u);
}

// A scan started while another run holds the base's lock says so once, in
// colour 14, touches nothing, and scans once the lock is free.
TEST(ScanRun, WaitsForAnotherRunOnTheBase) {
  REQUIRE_PEERS("tmux");
  Node node;
  node.Configure();
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", SmallPacket());
  // The test itself plays the other run. No scan has used this base yet, so opening the lock file
  // for append also creates it.
  std::unique_ptr<platform::File> lock;
  ASSERT_EQ(platform::HostEnv()->Open(node.Base() + kBaseLockName, platform::OpenMode::kAppend, &lock),
            platform::kDosOk);
  ASSERT_EQ(lock->Lock(), platform::kDosOk);

  testkit::TmuxSession t;
  // The scan runs in a terminal of its own because Node::Scan returns with the exit code, and so
  // would wait for a lock that this test still holds. The environment is spelled out for the same
  // reason.
  t.Text("clear; VELDRIM_DIR=" + node.Dir() + " VELDRIM_TEST_CLOCK='" + e2e::kClock + "' TZ=UTC " +
         testkit::BinPath("scan") + "; echo exit=$?");
  t.Keys({"Enter"});
  const std::string waiting = "Waiting for another run on this base...";
  ASSERT_TRUE(t.WaitFor(waiting));
  // 93 is the terminal code for bright yellow, the console's colour 14. Screen(true) keeps the
  // escapes in the text, which the plain Screen() below is searched without.
  EXPECT_NE(t.Screen(true).find("\x1b[93m" + waiting), std::string::npos) << t.Screen(true);
  EXPECT_EQ(node.List("base"), std::vector<std::string>{kBaseLockName});
  EXPECT_EQ(node.List("inbound"), std::vector<std::string>{"0000aaaa.pkt"});

  lock.reset();
  // The typed command shows "exit=$?", so this text cannot match until the shell has printed the
  // real exit code.
  ASSERT_TRUE(t.WaitFor("exit=0"));
  // One notice is expected however long the wait was; the clear at the start of the command keeps
  // older text out of the count.
  EXPECT_EQ(Count(t.Screen(), waiting), 1u) << t.Screen();
  EXPECT_EQ(node.List("base").size(), 3u) << "index, section file, lock";
}

}  // namespace
