#include "decoder/decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "common/program.h"
#include "common/settings.h"
#include "decoder/base_walk.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// Console capture with environment variables of the test's choosing.
class DecoderEnv : public testkit::CaptureEnv {
 public:
  using CaptureEnv::CaptureEnv;
  std::string GetVar(const std::string& name) override {
    auto it = vars.find(name);
    return it == vars.end() ? "" : it->second;
  }
  std::map<std::string, std::string> vars;
};

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    platform::SetEnv(&env_);
  }
  void TearDown() override {
    platform::SetEnv(nullptr);
    Reset();
    SetRuntimeErrorText(nullptr);
  }
  static void Reset() { testkit::ResetProgramState(); }
  // Runs ParseDecoderOptions; the exit code it ended with, or -1.
  int Parse(const std::vector<std::string>& args) {
    Reset();
    env_.out.clear();
    env_.err.clear();
    try {
      options_ = TDecoderOptions{};
      line_ = TDecoderCommandLine{};
      line_ = ParseDecoderOptions(args, options_);
    } catch (const FatalExit& e) {
      return e.code;
    }
    return -1;
  }
  testkit::TempDir dir_;
  DecoderEnv env_{false, dir_.path()};
  TDecoderOptions options_;
  TDecoderCommandLine line_;
};

TEST_F(DecoderTest, OptionsAsTheViewerAndTheSysopWriteThem) {
  testkit::TempDir dest;
  fs::create_directories(dir_ / "Base");  // an absolute mask is a path when its directory exists
  ASSERT_EQ(Parse({"/RUN", "/$E+", "-c", "-fgame*.zip", "-Afido.*", "-L" + dir_ / "Ready.lst",
                   "-D" + dest.path(), "-Bname_longer_than_12", "-$F-", "-$U+", "/$d-", "/$I-",
                   "-SORTED", "-quiet", "-nocolor", "-NoCheck", "-debug", "-DrvNfo",
                   dir_ / "Base/*.J05"}),
            -1);
  EXPECT_TRUE(line_.Run);
  EXPECT_EQ(options_.SwitchE, kSwitchPlus);
  EXPECT_TRUE(options_.NoDupeCheck);
  EXPECT_EQ(options_.FileMask, "GAME*.ZIP");
  EXPECT_EQ(options_.AreaMask, "FIDO.*");
  EXPECT_EQ(line_.ListFile, dir_ / "Ready.lst");
  EXPECT_EQ(options_.DestOverride, dest.path());
  EXPECT_EQ(line_.BName, "NAME_LONGER_");
  EXPECT_EQ(options_.SwitchF, kSwitchMinus);
  EXPECT_EQ(options_.SwitchU, kSwitchPlus);
  EXPECT_EQ(line_.SwitchD, 2);
  EXPECT_EQ(options_.SwitchI, kSwitchMinus);
  EXPECT_TRUE(options_.Sorted);
  EXPECT_TRUE(Settings.Quiet && Settings.NoColor && Settings.NoCheck && Settings.Debug);
  EXPECT_EQ(line_.IndexName, dir_ / "Base/*.J05");
  EXPECT_EQ(env_.out, "") << "quiet";

  // A long name is held whole.
  const std::string longName = dir_ / (std::string(200, 'n') + ".j00");
  ASSERT_EQ(Parse({"-run", longName}), -1);
  EXPECT_EQ(line_.IndexName, longName);
  EXPECT_TRUE(options_.DestOverride.empty());
}

TEST_F(DecoderTest, BannerThenHelpEndWith255) {
  struct Case {
    std::vector<std::string> args;
    bool banner;
  } cases[] = {
      {{}, true},
      {{"/RUN", "-?"}, true},
      {{"-H"}, true},
      {{"-Quiet"}, false},     // quiet: no banner, but the help
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    ASSERT_EQ(Parse(c.args), 255);
    size_t banner = env_.out.find("* VELDRIM/DPMI v1.5 Decoder part.\r\n");
    size_t syntax = env_.out.find("\n\rSyntax: DECODE.EXE /RUN [<IndexName>] [<Options>]\r\n");
    EXPECT_EQ(banner != std::string::npos, c.banner) << env_.out;
    ASSERT_NE(syntax, std::string::npos) << env_.out;
    if (c.banner) {
      EXPECT_EQ(banner, 0u);
    }
    EXPECT_NE(env_.out.find(" -L<FileName>   <FileName> is a list of indexes to decode\r\n"
                            " -D<Path>       <Path> - path to new destination directory\r\n"
                            "\r\n options:\r\n"
                            " -Quiet     Be quiet\r\n"),
              std::string::npos);
    const std::string end = " -?, -H     This help\r\n\r\nSee the dox for more information...\r\n";
    ASSERT_GE(env_.out.size(), end.size());
    EXPECT_EQ(env_.out.substr(env_.out.size() - end.size()), end);
  }
}

TEST_F(DecoderTest, UnknownParameterAndMissingDestinationAreFatal) {
  ASSERT_EQ(Parse({"/RUN", "-X"}), 255);
  EXPECT_EQ(env_.err, "\r\n! Error: Unknown parameter: -X\r\n\r\n");

  const std::string missing = dir_ / "no/such/dir/";
  ASSERT_EQ(Parse({"/RUN", "-D" + missing}), 255);
  EXPECT_NE(env_.err.find("! Error: Path not found: " + missing), std::string::npos) << env_.err;
  // -NoCheck before -D lets it pass; after it, it comes too late.
  EXPECT_EQ(Parse({"/RUN", "-NoCheck", "-D" + missing}), -1);
  EXPECT_EQ(options_.DestOverride, missing);
  EXPECT_EQ(Parse({"/RUN", "-D" + missing, "-NoCheck"}), 255);

  ASSERT_EQ(Parse({"/RUN", "-D"}), -1);
  EXPECT_EQ(options_.DestOverride, ".\\");
}

TEST_F(DecoderTest, RunTimeErrorLineOnTheConsoleAndInTheErrorLog) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{204, "Invalid pointer operation"}, {2, "File not found"},
               {216, "General Protection fault"}, {158, "Sector Not Found"},
               {153, ""}, {217, ""}};
  for (const Case& c : cases) EXPECT_EQ(RunErrorText(c.code), c.text) << c.code;

  DecoderErrorExitProc(204, 0x1234ABCD);
  Settings.Quiet = 1;
  DecoderErrorExitProc(999, 0);
  // Standard error has both lines, the second also under Quiet.
  EXPECT_EQ(env_.out, "");
  EXPECT_EQ(env_.err, "\r\n\u25A0 VELDRIM: Invalid pointer operation at 1234ABCD\r\n\r\n"
                      "\r\n\u25A0 VELDRIM:  at 00000000\r\n\r\n");
  EXPECT_EQ(testkit::ReadFile(dir_ / "uu_error.log"),
            "VELDRIM: Invalid pointer operation at 1234ABCD\r\nVELDRIM:  at 00000000\r\n");
}

TEST_F(DecoderTest, TemporaryPathFromTheSettingsOrTheEnvironment) {
  env_.vars = {{"TMP", "/var/tmp"}, {"TMPDIR", "/tmp"}};
  EXPECT_EQ(ChooseTempPath(), "/var/tmp/");
  env_.vars["TEMP"] = "C:\\TMP";
  EXPECT_EQ(ChooseTempPath(), "C:\\TMP\\");
  env_.vars = {{"TMPDIR", "/tmp"}};
  EXPECT_EQ(ChooseTempPath(), "/tmp/");
  Settings.TempPath = "/srv/fido/tmp/";
  EXPECT_EQ(ChooseTempPath(), "/srv/fido/tmp/");
  Settings.TempPath.clear();
  env_.vars.clear();
  EXPECT_EQ(ChooseTempPath(), "");
}

TEST_F(DecoderTest, PrivateDirectoryInsideASharedTemporaryDirectory) {
  testkit::TempDir shared, outside;
  chmod(shared.path().c_str(), 01777);
  testkit::WriteFile(outside / "keep.txt", "keep");
  {
    PrivateTempDir temp;
    const std::string dir = temp.Enter(shared.path());
    ASSERT_NE(dir, shared.path());
    EXPECT_EQ(dir.rfind(shared.path(), 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // What runs in it may leave files, directories and links behind.
    testkit::WriteFile(dir + "sub/file", "x");
    fs::create_symlink(outside.path(), dir + "link");
    fs::create_symlink(outside / "keep.txt", dir + "sub/filelink");
  }
  EXPECT_EQ(testkit::ListDir(shared.path()), std::vector<std::string>{}) << "removed at the end";
  EXPECT_EQ(testkit::ReadFile(outside / "keep.txt"), "keep") << "links are not followed";

  // A directory of one's own is used as it is.
  testkit::TempDir own;
  chmod(own.path().c_str(), 0700);
  PrivateTempDir temp;
  EXPECT_EQ(temp.Enter(own.path()), own.path());
  temp.Remove();
  EXPECT_TRUE(testkit::Exists(own.path()));
}

}  // namespace
