// Replacing a packet through the fault seam: whatever fails, the inbound
// directory holds either the original packet alone, byte for byte, or the
// finished replacement with its backup, never anything else.
#include <gtest/gtest.h>

#include "common/console.h"
#include "common/program.h"
#include "scanner/packet.h"
#include "scanner/packet_new.h"
#include "scanner/packet_testing.h"

using platform::FaultOp;
using testkit::PktBuilder;
using testkit::PktMessageBytes;
using testkit::PktMessageSpec;
using testkit::ReadFile;

namespace {

enum class Outcome { kOriginal, kReplaced, kOther };

const char* OutcomeName(Outcome o) {
  return o == Outcome::kOriginal ? "original" : o == Outcome::kReplaced ? "replaced" : "other";
}

class PacketFaultTest : public PacketFixture {
 protected:
  // A plain echomail, a twit to remove and a netmail: no sections, so every
  // file operation of the scan belongs to the replacement. A small output
  // buffer spreads the new packet over many writes.
  void Prepare(bool backup = true, bool withSection = false) {
    Fresh();
    CloseLog();
    Settings.EnableRepack = 1;
    Settings.CreateBackup = backup;
    Settings.PktOutBufSize = 64;
    TwitNameList.Insert("BAD GUY");
    PktMessageSpec plain = EchoMsg("Alice", "Plain", {"Hello all", "--- x"});
    PktMessageSpec net = NetMsg("Bob", "Carol", {"Hi Carol"});
    PktBuilder b;
    b.Message(plain).Message(EchoMsg("Bad Guy", "Twit", {"noise"}));
    if (withSection) b.Message(SectionMsg("F.ZIP"));
    original_ = b.Message(net).End().Bytes();
    PktMessageSpec plainOut = plain;
    plainOut.text = "AREA:MY.ECHO\r" + RepackedBy() + plain.text.substr(13);
    PktMessageSpec netOut = net;
    netOut.text = RepackedBy() + net.text;
    expected_ = original_.substr(0, 58) + PktMessageBytes(plainOut) + PktMessageBytes(netOut) +
                std::string(2, '\0');
    testkit::WriteFile(In("X.PKT"), original_);
  }

  Outcome Scan() {
    ScanPacket(In("X.PKT"), run);
    return Result();
  }

  Outcome Result() {
    auto names = Inbound();
    if (names == std::vector<std::string>{"X.PKT"} && ReadFile(In("X.PKT")) == original_)
      return Outcome::kOriginal;
    bool backup = Settings.CreateBackup;
    auto replaced =
        backup ? std::vector<std::string>{"X.BAK", "X.PKT"} : std::vector<std::string>{"X.PKT"};
    if (names == replaced && ReadFile(In("X.PKT")) == expected_ &&
        (!backup || ReadFile(In("X.BAK")) == original_))
      return Outcome::kReplaced;
    return Outcome::kOther;
  }

  void ClearFaults() {
    for (FaultOp op : {FaultOp::kWrite, FaultOp::kSync, FaultOp::kRename, FaultOp::kReplace,
                       FaultOp::kLink, FaultOp::kCreate, FaultOp::kErase})
      env.FailNth(op, 0);
    env.SetDiskBudget(-1);
  }

  // How many operations of this kind a clean scan makes.
  int Baseline(FaultOp op, bool backup) {
    Prepare(backup);
    int before = env.Count(op);
    EXPECT_EQ(Scan(), Outcome::kReplaced);
    return env.Count(op) - before;
  }

  std::string original_, expected_;
};

TEST_F(PacketFaultTest, EveryFailingStepLeavesTheOriginal) {
  struct Step {
    FaultOp op;
    const char* name;
  } steps[] = {{FaultOp::kCreate, "create"},
               {FaultOp::kWrite, "write"},
               {FaultOp::kSync, "sync"},
               {FaultOp::kReplace, "replace"}};
  for (bool backup : {true, false}) {
    for (const auto& step : steps) {
      int count = Baseline(step.op, backup);
      ASSERT_GT(count, 0) << step.name;
      if (step.op == FaultOp::kWrite) {
        EXPECT_GT(count, 3);  // spread over the messages
      }
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(step.name) + " " + std::to_string(n) +
                     (backup ? " with backup" : ""));
        Prepare(backup);
        env.FailNth(step.op, n);
        Outcome o = Scan();
        ClearFaults();
        EXPECT_EQ(o, Outcome::kOriginal) << OutcomeName(o);
      }
    }
  }
}

TEST_F(PacketFaultTest, DiskFullLeavesTheOriginal) {
  for (int64_t budget : {0, 30, 58, 200, 300}) {
    SCOPED_TRACE(budget);
    Prepare();
    env.SetDiskBudget(budget);
    Outcome o = Scan();
    ClearFaults();
    EXPECT_EQ(o, Outcome::kOriginal) << OutcomeName(o);
    EXPECT_NE(env.out.find("Error creating PKT!\r\n"), std::string::npos);
  }
}

// The backup is a second link; where that fails, a checked copy, and when
// the copy fails too, nothing happens.
TEST_F(PacketFaultTest, BackupFallsBackToACheckedCopy) {
  Prepare();
  env.FailNth(FaultOp::kLink, 1);
  Outcome o = Scan();
  ClearFaults();
  EXPECT_EQ(o, Outcome::kReplaced) << OutcomeName(o);

  int writes = Baseline(FaultOp::kWrite, true);
  struct Step {
    FaultOp op;
    int n;
  } copySteps[] = {{FaultOp::kSync, 3},  // after the new packet's and the base's
                   {FaultOp::kWrite, writes + 1},
                   {FaultOp::kReplace, 1}};  // the copy's sync, first write, last step
  for (const auto& step : copySteps) {
    SCOPED_TRACE(static_cast<int>(step.op));
    Prepare();
    env.FailNth(FaultOp::kLink, 1);
    env.FailNth(step.op, step.n);
    Outcome failed = Scan();
    ClearFaults();
    EXPECT_EQ(failed, Outcome::kOriginal) << OutcomeName(failed);
    EXPECT_NE(env.out.find("I/O error!"), std::string::npos);
  }
}

// Section files are not synced one by one: the base is put on disk once,
// before a packet loses the messages it took. When that fails the packet
// stays, and a scan that removes nothing syncs nothing.
TEST_F(PacketFaultTest, BaseIsOnDiskBeforeThePacketLosesMessages) {
  Prepare(true, true);
  int before = env.Count(FaultOp::kSync);
  ASSERT_EQ(Scan(), Outcome::kReplaced);  // without the section message
  const int syncs = env.Count(FaultOp::kSync) - before;
  ASSERT_GE(syncs, 2);  // the new packet's, then the base's

  Prepare(true, true);
  env.FailNth(FaultOp::kSync, syncs);
  Outcome o = Scan();
  ClearFaults();
  EXPECT_EQ(o, Outcome::kOriginal) << OutcomeName(o);
  EXPECT_FALSE(testkit::ListDir(dir / "base").empty());  // the section was stored
  EXPECT_NE(env.out.find("I/O error!"), std::string::npos);

  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    Prepare(true, true);
    Settings.DeleteAfterScan = 1;
    if (fail) env.FailNth(FaultOp::kSync, 1);
    Scan();
    ClearFaults();
    EXPECT_EQ(Inbound(), fail ? std::vector<std::string>{"X.PKT"} : std::vector<std::string>{});
  }

  Prepare(true, true);
  Settings.EnableRepack = 0;
  TwitNameList.clear();
  before = env.Count(FaultOp::kSync);
  EXPECT_EQ(Scan(), Outcome::kOriginal);
  EXPECT_EQ(env.Count(FaultOp::kSync), before);
}

// A fatal stop in the middle of the scan (a section file that can't be
// written) unwinds past the new packet, which goes with it.
TEST_F(PacketFaultTest, FatalStopInTheMiddleRemovesTheNewPacket) {
  Prepare(true, true);
  int before = env.Count(FaultOp::kWrite);
  ScanPacket(In("X.PKT"), run);
  int count = env.Count(FaultOp::kWrite) - before;
  int fatals = 0;
  for (int n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    Prepare(true, true);
    env.FailNth(FaultOp::kWrite, n);
    bool fatal = false;
    try {
      ScanPacket(In("X.PKT"), run);
    } catch (const FatalExit&) {
      fatal = true;
      ++fatals;
    }
    ClearFaults();
    Outcome o = Result();
    if (fatal) {
      EXPECT_EQ(o, Outcome::kOriginal) << OutcomeName(o);
    } else {
      EXPECT_NE(o, Outcome::kOther) << OutcomeName(o);
    }
  }
  EXPECT_GT(fatals, 0);  // some write was one of the section file's
}

TEST_F(PacketFaultTest, NewPacketIsErasedWhenAnExceptionUnwinds) {
  Fresh();
  try {
    TNewPacket p;
    ASSERT_TRUE(p.Create(dir / "in", run.RepackCounter, 512));
    p.Stream().WriteText("partial");
    EXPECT_EQ(Inbound().size(), 1u);
    throw FatalExit{};
  } catch (const FatalExit&) {
  }
  EXPECT_TRUE(Inbound().empty());
}

}  // namespace
