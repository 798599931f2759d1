// Test fixture for the section writer: a base and a bad folder in a fresh
// directory, a fixed clock, the console captured, a log, and helpers that
// fill the writer's current section as the scanner does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "base/section_names.h"
#include "base/section_writer.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "platform/fault_env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

using SectionTestEnv = testkit::CaptureEnv;

class SectionWriterTest : public ::testing::Test {
 public:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    UseBase("base");
    platform::DateTime now;
    now.year = 1998, now.month = 3, now.day = 5, now.hour = 13, now.minute = 4, now.second = 5;
    env_.SetClock(now);
    previous_ = platform::SetEnv(&env_);
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
    text_ = std::make_unique<TMsgText>(writer_, kMsgTextSize);
  }
  void TearDown() override {
    testkit::ResetProgramState();
    platform::SetEnv(previous_);
  }

  // A fresh base and bad folder under dir_/name; a new run of the writer.
  void UseBase(const std::string& name) {
    std::filesystem::create_directories(dir_ / (name + "/uue"));
    std::filesystem::create_directories(dir_ / (name + "/bad"));
    Settings.UuePath = dir_ / (name + "/uue/");
    Settings.BadPath = dir_ / (name + "/bad/");
    writer_.Reset();
  }

  // The current section of a message from Ann in FIDO.UUE, with this text.
  void SetSection(const std::string& fileName, uint16_t no, const std::string& text,
                  bool isLast = false) {
    writer_.CurSection = TCurSection{};
    writer_.CurSection.FileName = fileName;
    writer_.CurSection.SectionNo = no;
    writer_.CurSection.IsLast = isLast;
    writer_.CurSection.MsgFrom = "Ann Smith";
    writer_.CurSection.MsgTo = "All";
    writer_.CurSection.Subj = "foo files";
    writer_.CurSection.FromAddr = "2:5020/1042";
    writer_.CurSection.FileTime = "";
    writer_.CurSection.Area = "FIDO.UUE";
    writer_.CurSection.MsgDate = "01 Jan 97  12:34:56";
    writer_.CurSection.MsgNumber = 7;
    SetText(text);
  }
  void SetText(const std::string& text, uint16_t start = 0) {
    std::memcpy(writer_.MsgTextBuffer() + start, text.data(), text.size());
    writer_.CurSection.TextStart = start;
    writer_.CurSection.TextSize = static_cast<uint16_t>(text.size());
  }

  std::string UuePath(const std::string& name) { return Settings.UuePath + name; }
  std::string ReadUue(const std::string& name) { return testkit::ReadFile(UuePath(name)); }
  std::vector<std::string> UueFiles() { return testkit::ListDir(Settings.UuePath); }
  std::unique_ptr<TIndexRecord> LoadIndex(const std::string& name) {
    platform::BufStream s(UuePath(name), platform::OpenMode::kRead);
    return TIndexRecord::Load(s);
  }
  // Every file of the base and the bad folder with its content.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (const std::string& dir : {Settings.UuePath, Settings.BadPath})
      for (const std::string& name : testkit::ListDir(dir))
        files[dir + name] = testkit::ReadFile(dir + name);
    return files;
  }
  std::string LogText() { return testkit::ClosedLogText(dir_ / "VELDRIM.LOG"); }
  static int Count(const std::string& text, const std::string& what) {
    return testkit::CountOf(text, what);
  }

  testkit::TempDir dir_;
  SectionTestEnv env_;
  platform::Env* previous_ = nullptr;
  TSectionWriter writer_;  // the run under test; text_ borrows its buffer
  std::unique_ptr<TMsgText> text_;
};

// 65535 minus the bytes of "Ann Smith"; the packed 01 Jan 97 12:34:56.
constexpr uint32_t kAnnSum = 65535 - 834;
constexpr uint32_t kAnnTime = (17u << 25) | (1u << 21) | (1u << 16) | (12u << 11) | (34u << 5) | 28u;
