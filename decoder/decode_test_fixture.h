// Test fixture for decoding: a base filled through the section writer with
// files that sharutils uuencode encoded, a temporary directory and a
// destination, and the decoder's state reset around each test.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/section_test_fixture.h"
#include "common/strings.h"
#include "decoder/decoding.h"
#include "decoder/external_decoder.h"
#include "decoder/file_choices.h"

class DecodeTest : public SectionWriterTest {
 public:
  void SetUp() override {
    SectionWriterTest::SetUp();
    std::filesystem::create_directories(dir_ / "temp");
    std::filesystem::create_directories(dir_ / "dest");
    Settings.TempPath = dir_ / "temp/";
    dest_ = dir_ / "dest/";
  }
  void TearDown() override {
    SectionWriterTest::TearDown();
  }

  // Bytes that are the same on every run.
  static std::string Data(size_t size, unsigned seed = 1) {
    std::string data(size, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (char& c : data) {
      x = x * 1103515245u + 12345;
      c = static_cast<char>(x >> 16);
    }
    return data;
  }

  // The lines sharutils uuencode writes for data under name.
  std::vector<std::string> UuEncode(const std::string& data, const std::string& name) {
    const std::string in = dir_ / "uuencode.in";
    testkit::WriteFile(in, data);
    testkit::ProcResult r = testkit::RunProcess("uuencode", {in, name});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(r.out.substr(start, nl - start));
    return lines;
  }

  // Stores one section of name with this message text (lines ended by CR).
  void Store(const std::string& name, uint16_t no, const std::string& text, bool isLast) {
    ASSERT_LE(text.size(), kMsgTextSize) << "a message text holds at most 64512 bytes";
    SetSection(name, no, text, isLast);
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  }

  // Posts data as name in n sections the way a file splitter does, with
  // extra text before the first section's code and behind the last one's.
  // Returns the index of name in the base.
  std::unique_ptr<TIndexRecord> Post(const std::string& name, const std::string& data, int n,
                                     const std::string& before = "",
                                     const std::string& after = "") {
    const std::vector<std::string> lines = UuEncode(data, LowerStr(name));
    const size_t per = (lines.size() + n - 1) / n;
    for (int part = 0; part < n; ++part) {
      std::string text = part == 0 ? before : "";
      text += "section " + std::to_string(part + 1) + " of file " + LowerStr(name) +
              "  < uuencode 4.2 >\r\r";
      for (size_t i = part * per; i < std::min(lines.size(), (part + 1) * per); ++i)
        text += lines[i] + "\r";
      if (part == n - 1) text += after;
      text += "\r--- GoldED\r";
      Store(name, static_cast<uint16_t>(part + 1), text, part == n - 1);
    }
    Console();
    return Index(name);
  }
  std::unique_ptr<TIndexRecord> Index(const std::string& name) {
    return LoadIndex(SetExtension(name, "j00"));
  }

  std::string TempOut(const std::string& name) { return Settings.TempPath + name; }
  std::vector<std::string> TempFiles() { return testkit::ListDir(Settings.TempPath); }

  // The log lines written since the last call.
  std::string NewLog() {
    const std::string all = LogText();
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
    const std::string fresh = all.substr(std::min(logSeen_, all.size()));
    logSeen_ = testkit::ReadFile(dir_ / "VELDRIM.LOG").size();
    return fresh;
  }
  // Takes what the console got since the last call.
  std::string Console() { return std::exchange(env_.out, ""); }

  std::string dest_;
  TFileChoices choices_;  // the choices of a file no rule matched
  TDecoderPaths decoders_;
  size_t logSeen_ = 0;
};
