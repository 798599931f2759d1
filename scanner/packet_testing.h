// The fixture shared by the packet reader's tests: a temporary inbound
// directory and base, settings and lists cleared, a fixed clock, the
// console captured and an open log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/fault_env.h"
#include "scanner/packet.h"
#include "scanner/scan_run.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

using testkit::CaptureEnv;

class PacketFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "base");
    std::filesystem::create_directories(dir / "bad");
    Settings.UuePath = dir / "base/";
    Settings.BadPath = dir / "bad/";
    platform::DateTime now;
    now.year = 2026, now.month = 12, now.day = 31, now.hour = 10;
    env.SetClock(now);
    previous_ = platform::SetEnv(&env);
    platform::ConsoleEnableColor(false);
    Log = new TLogFile(dir / "scan.log", "test");
    // The run owns its writer and is not assigned: it is made afresh in place.
    std::destroy_at(&run);
    std::construct_at(&run);
    packet.Init(run.Writer);
  }

  void TearDown() override {
    packet.Done();
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }

  // Starts over inside one test (for tables of cases): fresh directories,
  // settings, lists, counters and log.
  void Fresh() {
    TearDown();
    for (const char* sub : {"in", "base", "bad", "scan.log"})
      std::filesystem::remove_all(dir / sub);
    env.out.clear();
    logCache_.clear();
    SetUp();
  }

  // The log written so far (closes it).
  std::string LogText() { return testkit::ClosedLogText(dir / "scan.log"); }
  // Whether the log holds text as a line of the given kind mark.
  bool LogHas(char kindMark, const std::string& text) {
    std::string log = logCache_.empty() ? (logCache_ = LogText()) : logCache_;
    size_t at = 0;
    while ((at = log.find(text + "\r\n", at)) != std::string::npos) {
      size_t lineStart = log.rfind('\n', at);
      lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
      if (log[lineStart] == kindMark) return true;
      ++at;
    }
    return false;
  }

  std::string In(const std::string& name) const { return dir / ("in/" + name); }
  std::vector<std::string> Inbound() const { return testkit::ListDir(dir / "in"); }

  // "RepackedBy: ..." as it is written at the fixed clock.
  static std::string RepackedBy() {
    DosDateTime dt;
    dt.Year = 2026, dt.Month = 12, dt.Day = 31, dt.Hour = 10;
    return "\x01RepackedBy: veldrim/DPMI v1.5 " +
           LongToHex(static_cast<uint32_t>(DateTimeToUnix(dt))) + "\r";
  }

  testkit::TempDir dir;
  CaptureEnv env;
  TScanRun run;  // fresh for each test and each Fresh()
  TPktBuffer& packet = run.Packet;

 private:
  platform::Env* previous_ = nullptr;
  std::string logCache_;
};

// Common messages of the tests.
inline testkit::PktMessageSpec EchoMsg(const std::string& from, const std::string& subject,
                                       const std::vector<std::string>& lines,
                                       const std::string& area = "MY.ECHO") {
  testkit::PktMessageSpec m;
  m.from = from;
  m.subject = subject;
  m.text = testkit::EchoText(area, "2:5020/2 6790a1b2", lines);
  return m;
}

inline testkit::PktMessageSpec NetMsg(const std::string& from, const std::string& to,
                                      const std::vector<std::string>& lines) {
  testkit::PktMessageSpec m;
  m.from = from;
  m.to = to;
  m.subject = "Private";
  m.text = testkit::NetmailText("2:5020/2 6790a1b3", lines);
  return m;
}

// An echomail message carrying the whole of one small file as section 1.
inline testkit::PktMessageSpec SectionMsg(const std::string& fileName) {
  std::vector<std::string> lines = {"section 1 of file " + fileName + "  sent by a tester", ""};
  std::string uue = testkit::UueSection(fileName, "The content of " + fileName + "\n");
  testkit::PktMessageSpec m = EchoMsg("Poster", fileName, lines);
  m.text += uue + "--- test\r";
  return m;
}
