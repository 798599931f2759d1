#include "decoder/tic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// CRC-32 of "123456789", the check value of zlib's crc32.
constexpr char kDemoCrc[] = "CBF43926";

// A download directory files/ holding DEMO.ZIP, a TICMODE directory tic/,
// templates beside them, a log and the console caught.
class TicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    Settings.TicMode = 1;
    Settings.TicAddress = "2:5020/1042";
    Settings.TicTemplate = dir_ / "TIC.TPL";
    Settings.HatchTemplate = dir_ / "HATCH.TPL";
    fs::create_directories(dir_ / "files");
    fs::create_directories(dir_ / "tic");
    testkit::WriteFile(dir_ / "files/DEMO.ZIP", "123456789");
    previous_ = platform::SetEnv(&env_);
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
  }
  void TearDown() override {
    CloseLog();
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }

  bool Make(const std::vector<std::string>& desc = {}, const std::vector<std::string>& diz = {},
            bool hatch = false, const std::string& file = "DEMO.ZIP") {
    return MakeTic(tic_, "FILES.SOFT", file, Files(), desc, diz, hatch);
  }
  std::string Files() { return dir_ / "files/"; }
  // The lines of a TIC, each of which must end in CR LF.
  static std::vector<std::string> Lines(const std::string& path) {
    std::string text = testkit::ReadFile(path);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "unterminated line in " << path;
      if (end == std::string::npos) break;
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  std::string LogText() { return testkit::ClosedLogText(dir_ / "VELDRIM.LOG"); }

  testkit::TempDir dir_;
  testkit::CaptureEnv env_;
  platform::Env* previous_ = nullptr;
  TTicRun tic_;  // the TIC files of the test's run
};

TEST_F(TicTest, FullTemplateReadBackFieldByField) {
  testkit::WriteFile(dir_ / "TIC.TPL",
                     "; made for the file echo\r\n"
                     "   Area @AREA@   \r\n"
                     "\r\n"
                     "Origin @ADDRESS@\r\nFrom @address@\r\n"
                     "File @FILE@\r\nPath @PATH@\r\n"
                     "Desc @DESC@\r\nLdesc @LDESC@\r\n"
                     "Crc @crc@\r\nCreated by @Version@\r\nPw @PASSWORD@\r\n");
  Settings.TicPath = dir_ / "tic/";
  Settings.TicPassword = "SECRET";
  ASSERT_TRUE(Make({"A", "B"}, {"one", "two", "three"}));

  std::vector<std::string> lines = Lines(dir_ / "tic/00000000.TIC");
  std::multimap<std::string, std::string> field;
  for (const std::string& line : lines) {
    size_t blank = line.find(' ');
    field.emplace(line.substr(0, blank), line.substr(blank + 1));
  }
  auto one = [&](const std::string& key) {
    EXPECT_EQ(field.count(key), 1u) << key;
    auto it = field.find(key);
    return it == field.end() ? std::string() : it->second;
  };
  EXPECT_EQ(one("Area"), "FILES.SOFT");
  EXPECT_EQ(one("Origin"), "2:5020/1042");
  EXPECT_EQ(one("From"), "2:5020/1042");
  EXPECT_EQ(one("File"), "DEMO.ZIP");
  EXPECT_EQ(one("Path"), dir_ / "files/");
  EXPECT_EQ(one("Desc"), "A B ");
  EXPECT_EQ(one("Crc"), kDemoCrc);
  EXPECT_EQ(one("Created"), "by VELDRIM/DPMI v1.5");
  EXPECT_EQ(one("Pw"), "SECRET");
  auto ldesc = field.equal_range("Ldesc");
  std::vector<std::string> diz;
  for (auto it = ldesc.first; it != ldesc.second; ++it) diz.push_back(it->second);
  EXPECT_EQ(diz, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(lines.size(), 12u);

  // FAKE: the file was copied beside its TIC first.
  EXPECT_EQ(testkit::ReadFile(dir_ / "tic/DEMO.ZIP"), "123456789");
  EXPECT_EQ(env_.out, "Making TIC for 'FILES.SOFT'...Ok\r\n");
  EXPECT_NE(LogText().find("TIC => FILES.SOFT"), std::string::npos);
}

TEST_F(TicTest, TemplateLineCases) {
  struct Case {
    std::string line;
    std::vector<std::string> desc, diz;
    std::vector<std::string> want;
  } cases[] = {
      {"Pw @PASSWORD@", {}, {}, {}},
      {"Ldesc @LDESC@", {}, {"one", "two", "three"}, {"Ldesc one", "Ldesc two", "Ldesc three"}},
      {"Ldesc @LDESC@", {}, {}, {}},
      {"Ldesc @LDESC@", {}, {"one", "", "two"}, {"Ldesc one", "Ldesc two"}},
      {"Desc @DESC@", {"A", "B"}, {}, {"Desc A B "}},
      {"Desc @DESC@", {}, {}, {"Desc No description"}},
      {"Desc @DESC@ rest @FILE@", {"A"}, {}, {"Desc A "}},
      {"Desc @DESC@ rest @FILE@", {}, {}, {"Desc No description rest DEMO.ZIP"}},
      {"Crc @crc@", {}, {}, {std::string("Crc ") + kDemoCrc}},
      {"@AREA@ and @AREA@", {}, {}, {"FILES.SOFT and @AREA@"}},
      {"@AREA@FILE@", {}, {}, {"FILES.SOFTFILE@"}},
      {"   ; a comment after blanks @FILE@", {}, {}, {}},
      // Values from outside are written as they are, never searched again.
      {"Desc @DESC@", {"@LDESC@ @FILE@", "\x8D" "EW"}, {}, {"Desc @LDESC@ @FILE@ HEW "}},
      {"Ldesc @LDESC@ @AREA@", {}, {"@DESC@ \x8D"}, {"Ldesc @DESC@ H FILES.SOFT"}},
  };
  Settings.TicPath = dir_ / "tic/";
  for (const Case& c : cases) {
    testkit::WriteFile(dir_ / "TIC.TPL", c.line + "\r\n");
    tic_ = TTicRun{};
    ASSERT_TRUE(Make(c.desc, c.diz)) << c.line;
    EXPECT_EQ(Lines(dir_ / "tic/00000000.TIC"), c.want) << c.line;
    fs::remove(dir_ / "tic/00000000.TIC");
  }
}

TEST_F(TicTest, HostileFileNameAndNumbering) {
  testkit::WriteFile(dir_ / "TIC.TPL", "File @FILE@\r\nPw @PASSWORD@\r\n");
  testkit::WriteFile(dir_ / "files/X@PASSWORD@.ZIP", "x");
  testkit::WriteFile(dir_ / "tic/00000000.TIC", "someone else's");
  Settings.TicPath = dir_ / "tic/";
  Settings.TicPassword = "SECRET";
  ASSERT_TRUE(Make({}, {}, false, "X@PASSWORD@.ZIP"));
  ASSERT_TRUE(Make());
  EXPECT_EQ(testkit::ReadFile(dir_ / "tic/00000000.TIC"), "someone else's");
  EXPECT_EQ(Lines(dir_ / "tic/00000001.TIC"),
            (std::vector<std::string>{"File X@PASSWORD@.ZIP", "Pw SECRET"}));
  EXPECT_EQ(Lines(dir_ / "tic/00000002.TIC"),
            (std::vector<std::string>{"File DEMO.ZIP", "Pw SECRET"}));
  EXPECT_EQ(tic_.Counter, 3u);
  EXPECT_EQ(NextTicFileName(tic_, dir_ / "tic/"), dir_ / "tic/00000003.TIC");
}

TEST_F(TicTest, TicBesideTheFileCarriesNoPassword) {
  testkit::WriteFile(dir_ / "TIC.TPL", "File @FILE@\r\nPw @PASSWORD@\r\n");
  Settings.TicPassword = "SECRET";
  ASSERT_TRUE(Make());
  ASSERT_TRUE(Make());
  EXPECT_EQ(Lines(dir_ / "files/00000000.TIC"), (std::vector<std::string>{"File DEMO.ZIP"}));
  EXPECT_EQ(Lines(dir_ / "files/00000001.TIC"), (std::vector<std::string>{"File DEMO.ZIP"}));
  std::string log = LogText();
  const std::string warning = "TIC password not written to download area: " + Files();
  size_t first = log.find(warning);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.rfind(warning), first) << "warned once per run";
  EXPECT_EQ(log.substr(log.rfind('\n', first) + 1, 1), "!");
}

TEST_F(TicTest, HatchUsesItsTemplateAndCopiesNothing) {
  testkit::WriteFile(dir_ / "TIC.TPL", "Tic @FILE@\r\n");
  testkit::WriteFile(dir_ / "HATCH.TPL", "Hatch @FILE@\r\n");
  Settings.TicMode = 2;
  Settings.TicPath = dir_ / "tic/";
  ASSERT_TRUE(Make({}, {}, true));
  EXPECT_EQ(testkit::ListDir(dir_ / "tic"), (std::vector<std::string>{"00000000.TIC"}));
  EXPECT_EQ(Lines(dir_ / "tic/00000000.TIC"), (std::vector<std::string>{"Hatch DEMO.ZIP"}));
  EXPECT_NE(LogText().find("HATCH => FILES.SOFT"), std::string::npos);
}

TEST_F(TicTest, FailuresLeaveNoTicAndNoTemporary) {
  testkit::WriteFile(dir_ / "TIC.TPL", "File @FILE@\r\n");
  for (platform::FaultOp op : {platform::FaultOp::kWrite, platform::FaultOp::kRename}) {
    env_.FailNth(op, 1);
    env_.out.clear();
    EXPECT_FALSE(Make());
    EXPECT_EQ(testkit::ListDir(dir_ / "files"), (std::vector<std::string>{"DEMO.ZIP"}));
    EXPECT_EQ(env_.out, "Making TIC for 'FILES.SOFT'...Error!\r\n");
    env_.FailNth(op, 0);
  }
  EXPECT_NE(LogText().find("TIC write failed: " + Files()), std::string::npos);

  // A FAKE copy that fails makes no TIC.
  Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
  Settings.TicPath = dir_ / "tic/";
  env_.FailNth(platform::FaultOp::kWrite, 1);
  EXPECT_FALSE(Make());
  EXPECT_EQ(testkit::ListDir(dir_ / "tic"), std::vector<std::string>{});
  EXPECT_NE(LogText().find("TIC copy failed: " + (dir_ / "tic/DEMO.ZIP")), std::string::npos);
}

TEST_F(TicTest, MissingTemplateIsFatal) {
  Settings.TicPath = dir_ / "tic/";
  EXPECT_THROW(Make(), FatalExit);
  EXPECT_NE(env_.err.find("TIC or HATCH template not found!"), std::string::npos);
  EXPECT_EQ(testkit::ListDir(dir_ / "tic"), std::vector<std::string>{});

  // The start-up check: only a run that can make TICs needs its template.
  Settings.TicMode = 0;
  CheckTicTemplate();
  ResultRulesList.push_back(std::make_unique<TResultRule>());
  ResultRulesList.back()->TicFlag = 1;
  EXPECT_THROW(CheckTicTemplate(), FatalExit);
  testkit::WriteFile(dir_ / "TIC.TPL", "File @FILE@\r\n");
  CheckTicTemplate();
  Settings.TicMode = 2;
  EXPECT_THROW(CheckTicTemplate(), FatalExit);
}

TEST(FindTicAreaTest, FirstMatchingPairWithItsMacroReplaced) {
  auto add = [](const std::string& mask, const std::string& area) {
    TicAreaNameList.push_back(std::make_unique<TTicAreaPair>(TTicAreaPair{mask, area}));
  };
  add("SOFT.*", "FILES.%AREA%");
  add("SOFT.DOS", "NEVER");
  add("*", "%AREA%-%AREA%");
  EXPECT_EQ(FindTicArea("SOFT.DOS"), "FILES.SOFT.DOS");
  EXPECT_EQ(FindTicArea("%AREA%"), "%AREA%-%AREA%");  // the tag is not searched again
  TicAreaNameList.pop_back();
  EXPECT_EQ(FindTicArea("OTHER"), "");
  TicAreaNameList.clear();
}

}  // namespace
