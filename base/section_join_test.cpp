#include "base/section_join.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/crc32.h"
#include "platform/fault_env.h"
#include "platform/stream.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"

namespace {

using Calls = std::vector<std::pair<size_t, size_t>>;

struct JoinCase {
  const char* name;
  std::vector<uint16_t> records;  // the section numbers the index holds
  bool fileTwoMissing;
  bool readErrorInThree;          // the first read of section file 3 fails
  // JoinSections under kFail and kSkipSection: result, and the sections in the output.
  bool joinFails;
  std::string skipJoined;
  Calls joinCalls;
  // DecodeSections.
  bool decodeOk;
  bool missingTwo;
  Calls decodeCalls;
};

// A 3-section file: 135 bytes, one uu line per section, the end in the last.
class SectionJoinTest : public ::testing::TestWithParam<JoinCase> {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < 135; ++i) data_ += static_cast<char>((i * 7 + 3) & 0xFF);
    // begin, three data lines, the backquote and end: two lines, one, three.
    std::vector<std::string> lines;
    std::string uue = testkit::UueSection("foo.bin", data_);
    for (size_t at = 0, cr; (cr = uue.find('\r', at)) != std::string::npos; at = cr + 1)
      lines.push_back(uue.substr(at, cr - at) + "\r\n");
    ASSERT_EQ(lines.size(), 6u);
    text_[0] = "section 1 of file foo.bin\r\n" + lines[0] + lines[1];
    text_[1] = "section 2 of file foo.bin\r\n" + lines[2];
    text_[2] = "section 3 of file foo.bin\r\n" + lines[3] + lines[4] + lines[5];
  }
  std::string Path(int n) const { return dir_ / ("FOO_BIN." + std::to_string(n)); }

  testkit::TempDir dir_;
  std::string data_;
  std::string text_[3];
};

TEST_P(SectionJoinTest, JoinsAndDecodesTheSectionsInOrder) {
  const JoinCase& c = GetParam();
  TIndexRecord index;
  for (uint16_t n : c.records) index.AddSection("FOO_BIN." + std::to_string(n), n, n == 3, 0, 0, 0);
  for (int n = 1; n <= 3; ++n)
    if (n != 2 || !c.fileTwoMissing) testkit::WriteFile(Path(n), text_[n - 1]);
  const std::string dir = dir_ / "";
  const std::string out = dir_ / "out";
  platform::FaultEnv env(platform::GetEnv());
  platform::Env* previous = platform::SetEnv(&env);

  auto run = [&](auto&& body) {
    platform::BufStream s(out, platform::OpenMode::kCreate, 4096);
    body(s);
    EXPECT_TRUE(s.Close());
    env.FailNth(platform::FaultOp::kRead, 0);
  };
  std::string expected;
  for (char n : c.skipJoined) expected += text_[n - '1'];

  // The join tells of a section before reading it, the decode after: either
  // way the next read is section 3's.
  Calls calls;
  size_t armAt = 3;
  TSectionProgress record = [&](size_t n, size_t count) {
    calls.push_back({n, count});
    if (c.readErrorInThree && n == armAt) env.FailNth(platform::FaultOp::kRead, 1);
  };
  run([&](platform::BufStream& s) {
    EXPECT_EQ(JoinSections(index, dir, s, record, 16), !c.joinFails);
  });
  EXPECT_EQ(calls, c.joinCalls);
  if (!c.joinFails) {
    EXPECT_EQ(testkit::ReadFile(out), expected);
  }

  calls.clear();
  run([&](platform::BufStream& s) {
    EXPECT_TRUE(JoinSections(index, dir, s, record, 16, TJoinReadError::kSkipSection));
  });
  EXPECT_EQ(testkit::ReadFile(out), expected);
  EXPECT_EQ(calls, c.joinCalls);

  calls.clear();
  armAt = 2;
  TSectionDecode decoded;
  run([&](platform::BufStream& s) { decoded = DecodeSections(index, dir, s, record); });
  platform::SetEnv(previous);
  EXPECT_EQ(decoded.Ok, c.decodeOk);
  EXPECT_EQ(decoded.Missing, c.missingTwo ? Path(2) : "");
  EXPECT_EQ(calls, c.decodeCalls);
  if (c.decodeOk) {
    EXPECT_EQ(testkit::ReadFile(out), data_);
    EXPECT_EQ(decoded.Bytes, 135);
    EXPECT_EQ(decoded.Crc, Crc32(data_.data(), data_.size()));
  } else {
    EXPECT_EQ(decoded.Crc, 0u);
  }
}

const Calls kAllThree = {{1, 3}, {2, 3}, {3, 3}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionJoinTest,
    ::testing::Values(
        JoinCase{"all_there", {1, 2, 3}, false, false, false, "123", kAllThree, true, false,
                 kAllThree},
        // Sections 1 and 3 of 2: the third is never taken up.
        JoinCase{"record_missing", {1, 3}, false, false, false, "1", {{1, 2}, {2, 2}}, false, false,
                 {{1, 2}}},
        JoinCase{"file_missing", {1, 2, 3}, true, false, false, "13", kAllThree, false, true,
                 {{1, 3}}},
        JoinCase{"read_error", {1, 2, 3}, false, true, true, "12", kAllThree, false, false,
                 kAllThree}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
