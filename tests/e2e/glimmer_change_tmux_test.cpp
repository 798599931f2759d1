// Glimmer in a real tmux changing the base and running programs: peek
// through the built-in decoder into an external viewer, a decode program
// that fails with an error level, the user screen, freezing and deleting.
#include <filesystem>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "tests/e2e/decode_node.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/e2e/glimmer_run.h"
#include "tests/testkit/testkit.h"
#include "tests/testkit/tmux_session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kIndexTime = 0x5D9C5000;

class GlimmerChangeTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEERS("tmux");
    home_ = dir_.path();
    e2e::MakeGlimmerHome(dir_, {"temp", "bin"});
    // A posted file whose name carries characters a shell would act on.
    TIndexRecord r(kPosted, "0001.J00", 1);
    r.Area = "AREA.A";
    r.TotalSections = 1;
    r.AddSection("0001_1.UUE", 1, true, 0, 0, 100)->AddDupe("0001_D1.UUE", 1, true, 0, 0);
    r.TotalBytes = 2048;
    r.IsComplete();
    std::string text;
    for (char c : testkit::UueSection(kPosted, kData)) text += c == '\r' ? std::string("\r\n") : std::string(1, c);
    testkit::WriteFile(dir_ / "base/0001_1.UUE", text);
    testkit::WriteFile(dir_ / "base/0001_D1.UUE", text);
    e2e::StoreIndexFile(dir_ / "base/0001.J00", r);
    ASSERT_EQ(platform::GetEnv()->SetFileTime(dir_ / "base/0001.J00", kIndexTime), platform::kDosOk);
    Script("bin/view.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir_ / "view.args" +
                              "\ncp \"$1\" " + dir_ / "view.copy" + "\n");
    Script("bin/decode", "echo decoder says hello\nexit 3\n");
    // What a shell would run for the "$(X)" of the posted name.
    Script("bin/X", "touch " + dir_ / "X.ran\n");
    testkit::WriteFile(dir_ / "vcview.ext", "ZIP " + dir_ / "bin/view.sh" + " !.!\r\n");
  }
  void Script(const std::string& name, const std::string& body) {
    testkit::WriteFile(dir_ / name, "#!/bin/sh\n" + body);
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }
  void Start(testkit::TmuxSession& t) {
    e2e::LaunchGlimmer(t, home_, "PATH=" + home_ + "bin:$PATH TEMP=" + home_ + "temp");
    ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
    ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));
  }
  static bool WaitUntilGone(const std::string& path) {
    for (int i = 0; i < 100 && testkit::Exists(path); ++i) usleep(100000);
    return !testkit::Exists(path);
  }
  uint32_t IndexTime() {
    uint32_t time = 0;
    platform::GetEnv()->GetFileTime(dir_ / "base/0001.J00", &time);
    return time;
  }

  static constexpr const char* kPosted = "A B&'$(X)'!.ZIP";
  static constexpr const char* kData = "PK\x03\x04 posted bytes\n\x01\xfe";
  testkit::TempDir dir_;
  std::string home_;
};

TEST_F(GlimmerChangeTmuxTest, PeekDecodeUserScreenFreezeAndDelete) {
  testkit::TmuxSession t;
  Start(t);

  // F3: the built-in decoder, then the viewer named for ZIP.
  t.Keys({"F3"});
  for (int i = 0; i < 100 && !testkit::Exists(dir_ / "view.copy"); ++i) usleep(100000);
  ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.copy"), kData);
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.args"), dir_ / "temp/TEMPFILE.$$$\n");
  EXPECT_FALSE(testkit::Exists(dir_ / "temp/TEMPFILE.$$$"));

  // Alt-F6: decode fails with error level 3; a key returns to the list.
  t.Keys({"M-F6"});
  ASSERT_TRUE(t.WaitFor("Decode selected files"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("* External program returns ErrorLevel = 3"));
  EXPECT_NE(t.Screen().find("decoder says hello"), std::string::npos);
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));
  EXPECT_FALSE(testkit::Exists(dir_ / "_decode_.$$$"));

  // Alt-F5: the normal screen with that output, until a key.
  t.Keys({"M-F5"});
  ASSERT_TRUE(t.WaitFor("decoder says hello"));
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));

  // Alt-F: frozen, its sections erased, the index file's time kept.
  t.Keys({"M-f"});
  ASSERT_TRUE(t.WaitFor("Freeze file"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("Erase all attached"));
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor("Freezed"));
  std::unique_ptr<TIndexRecord> frozen;
  for (int i = 0; i < 100 && !(frozen && frozen->Frozen); ++i) {
    usleep(100000);
    platform::BufStream s(dir_ / "base/0001.J00", platform::OpenMode::kRead);
    frozen = TIndexRecord::Load(s);
  }
  ASSERT_TRUE(frozen);
  EXPECT_EQ(frozen->Frozen, 1);
  EXPECT_TRUE(frozen->Sections.empty());
  EXPECT_TRUE(WaitUntilGone(dir_ / "base/0001_1.UUE"));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001_D1.UUE"));
  EXPECT_EQ(IndexTime(), kIndexTime);

  // F8: the index file goes.
  t.Keys({"F8"});
  ASSERT_TRUE(t.WaitFor("Delete all selected"));
  t.Keys({"y"});
  for (int i = 0; i < 50 && testkit::Exists(dir_ / "base/0001.J00"); ++i) usleep(100000);
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001.J00"));
  EXPECT_FALSE(testkit::Exists(dir_ / "X.ran"));

  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

TEST_F(GlimmerChangeTmuxTest, RecordKeysChangeTheIndexWhileItsTimeStays) {
  {
    std::unique_ptr<TIndexRecord> r;
    {
      platform::BufStream s(dir_ / "base/0001.J00", platform::OpenMode::kRead);
      r = TIndexRecord::Load(s);
    }
    ASSERT_TRUE(r);
    r->ErrorLevel = 5;
    r->Dupe = 1;
    e2e::StoreIndexFile(dir_ / "base/0001.J00", *r);
    ASSERT_EQ(platform::GetEnv()->SetFileTime(dir_ / "base/0001.J00", kIndexTime), platform::kDosOk);
  }
  testkit::TmuxSession t;
  Start(t);
  auto wait = [&](auto&& done) {
    std::unique_ptr<TIndexRecord> r;
    for (int i = 0; i < 100; ++i) {
      platform::BufStream s(dir_ / "base/0001.J00", platform::OpenMode::kRead);
      r = TIndexRecord::Load(s);
      if (r && done(*r)) break;
      usleep(100000);
    }
    return r;
  };
  t.Keys({"S-F3"});
  EXPECT_EQ(wait([](const TIndexRecord& r) { return r.CommentFlag == 1; })->CommentFlag, 1);
  // Alt-F9 first: the total is changed only on a file without an error.
  t.Keys({"M-F9"});
  auto reset = wait([](const TIndexRecord& r) { return r.ErrorLevel == 0 && r.Dupe == 0; });
  EXPECT_EQ(reset->ErrorLevel, 0);
  EXPECT_EQ(reset->Dupe, 0);
  t.Keys({"S-F4"});
  EXPECT_EQ(wait([](const TIndexRecord& r) { return r.TotalSections == 0; })->TotalSections, 0);
  ASSERT_TRUE(t.WaitFor("[001/???]"));
  t.Keys({"S-F4"});
  EXPECT_EQ(wait([](const TIndexRecord& r) { return r.TotalSections == 1; })->TotalSections, 1);
  t.Keys({"S-F2"});
  t.Text("typed comment");
  t.Keys({"Enter"});
  EXPECT_EQ(wait([](const TIndexRecord& r) { return r.Comment == "typed comment"; })->Comment, "typed comment");
  EXPECT_EQ(IndexTime(), kIndexTime);

  // F8: the section, its dupe and the index go.
  t.Keys({"F8"});
  ASSERT_TRUE(t.WaitFor("Delete all selected"));
  t.Keys({"y"});
  ASSERT_TRUE(WaitUntilGone(dir_ / "base/0001.J00"));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001_1.UUE"));
  EXPECT_FALSE(testkit::Exists(dir_ / "base/0001_D1.UUE"));
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

// Peek with the built-in decoder off and a decoder that takes the merged
// sections ("%M "): the decoder gets the sections in order, the viewer its
// output, and neither temporary file stays.
TEST_F(GlimmerChangeTmuxTest, PeekMergesTheSectionsForTheDecoder) {
  const std::string cfg = testkit::ReadFile(dir_ / "VELDRIM.CFG");
  Script("bin/merging", "cp \"$1\" " + dir_ / "merged.copy" + "\nprintf decoded > \"$3\"\n");
  testkit::WriteFile(dir_ / "VELDRIM.CFG",
                     cfg + "DECODERNAME " + dir_ / "bin/merging" + "\r\nDECODERPARAMS %M -o %F\r\n");
  TIndexRecord r(kPosted, "0001.J00", 1);
  r.TotalSections = 2;
  r.AddSection("0001_1.UUE", 1, false, 0, 0, 100);
  r.AddSection("0001_2.UUE", 2, true, 0, 0, 100);
  r.IsComplete();
  e2e::StoreIndexFile(dir_ / "base/0001.J00", r);
  testkit::WriteFile(dir_ / "base/0001_1.UUE", "one\r\n");
  testkit::WriteFile(dir_ / "base/0001_2.UUE", "two\r\n");

  testkit::TmuxSession t;
  e2e::LaunchGlimmer(t, home_, "PATH=" + home_ + "bin:$PATH TEMP=" + home_ + "temp");
  ASSERT_TRUE(t.WaitFor("Program misconfigured. Please check"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("[X] Build-in decoder first"));
  for (int i = 0; i < 7; ++i) t.Keys({"Down"});
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor("[ ] Build-in decoder first"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));

  ASSERT_TRUE(t.WaitFor("0001.J00     Received"));
  t.Keys({"F3"});
  ASSERT_TRUE(e2e::WaitForFile(dir_ / "view.copy"));
  ASSERT_TRUE(t.WaitFor("Base: " + home_ + "base/"));
  EXPECT_EQ(testkit::ReadFile(dir_ / "merged.copy"), "one\r\ntwo\r\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "view.copy"), "decoded");
  EXPECT_TRUE(testkit::ListDir(dir_ / "temp").empty());
  EXPECT_FALSE(testkit::Exists(dir_ / "X.ran"));
  e2e::LeaveGlimmer(t);
}

// Alt-F6 runs the real decode on the list file for the selected file only,
// one posted under a name a shell would act on: it arrives whole, and
// nothing else runs.
TEST(GlimmerDecodeTmuxTest, DecodeBatchRunsTheRealDecoderOnTheSelection) {
  REQUIRE_PEERS("tmux");
  e2e::DecodeNode node;
  node.ConfigureDecoder();
  fs::create_directories(node.Files());
  fs::create_directories(node.Temp());
  fs::create_directories(node.Path("bin"));
  testkit::WriteFile(node.Path("bin/X"), "#!/bin/sh\ntouch " + node.Path("X.ran") + "\n");
  fs::permissions(node.Path("bin/X"), fs::perms::owner_all);
  std::string data, other;
  for (int i = 0; i < 30000; ++i) data += static_cast<char>((i * 7919) % 251);
  for (int i = 0; i < 9000; ++i) other += static_cast<char>((i * 31) % 241);
  const std::string hostile = "A&'$(X)'!.ZIP";
  node.PostAndScan({e2e::Posting(hostile, data, "FILES.UUE", 200), e2e::Posting("REAL.ZIP", other, "FILES.UUE", 200)});
  testkit::TmuxSession t;
  const std::string bin = fs::path(testkit::BinPath("decode")).parent_path().string();
  e2e::LaunchGlimmer(t, node.Dir(), "PATH=" + bin + ":" + node.Path("bin") + ":$PATH", "2026-11-30 12:00:00");
  ASSERT_NO_FATAL_FAILURE(e2e::PassMisconfigurationBox(t));
  ASSERT_TRUE(t.WaitFor("REAL.ZIP"));
  ASSERT_TRUE(t.WaitFor("A&'$(X)'!.ZI"));  // the name cut to its column
  // The posted name sorts first: Ins selects it and moves on to REAL.ZIP.
  t.Keys({"IC"});
  ASSERT_TRUE(t.WaitFor("[0002/0002]"));
  t.Keys({"M-F6"});
  ASSERT_TRUE(t.WaitFor("Decode selected files"));
  t.Keys({"y"});
  auto decodedFiles = [&] {
    std::vector<std::string> files;
    for (const std::string& name : testkit::ListDir(node.Files()))
      if (fs::is_regular_file(node.Files() + name)) files.push_back(name);
    return files;
  };
  for (int i = 0; i < 200 && decodedFiles().empty(); ++i) usleep(100000);
  ASSERT_TRUE(t.WaitFor("Base: "));
  const std::vector<std::string> decoded = decodedFiles();
  ASSERT_EQ(decoded.size(), 1u) << t.Screen();
  EXPECT_EQ(testkit::ReadFile(node.Files() + decoded[0]), data) << decoded[0];
  EXPECT_FALSE(testkit::Exists(node.Files() + "REAL.ZIP"));
  EXPECT_FALSE(testkit::Exists(node.Path("_decode_.$$$")));
  EXPECT_FALSE(testkit::Exists(node.Path("X.ran")));
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("Exit viewer, are you sure?"));
  t.Keys({"y"});
  EXPECT_TRUE(t.WaitFor("EXIT=0"));
}

}  // namespace
