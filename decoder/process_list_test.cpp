/*
 * Runs the reader and the runner for real: process files are written to a scratch directory and
 * read back, and the programs started are copies of a recorder that notes its own path and
 * arguments. The tests compare those notes, the captured console and the log with what the blocks
 * ask for. PATH, the current directory and the platform environment belong to the whole process,
 * so SetUp replaces them and TearDown puts them back.
 */
#include "decoder/process_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/console.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// bin/ on PATH holds the recorder under the names the process files run;
// work/ is the current directory; files/ holds the decoded files.
class ProcessListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must leave DizInfo on: with it off Read gives a null list.
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    for (const char* d : {"bin", "work", "files"}) fs::create_directories(dir_ / d);
    for (const char* name : {"tool", "Other"}) AddProgram(name);
    oldPath_ = getenv("PATH");
    setenv("PATH", (dir_.path() + "bin").c_str(), 1);
    setenv("RECORD_ARGS_FILE", (dir_ / "args.txt").c_str(), 1);
    // An exit code left in the environment would upset the expected "E/L: 0".
    unsetenv("RECORD_ARGS_EXIT");
    oldCwd_ = fs::current_path();
    // Away from bin/, so that a program planted here can show whether the current directory is
    // searched.
    fs::current_path(dir_ / "work");
    previous_ = platform::SetEnv(&env_);
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
  }
  void TearDown() override {
    CloseLog();
    list_.reset();
    // env_ dies with the fixture, so the global pointer must not keep it.
    platform::SetEnv(previous_);
    // Left while dir_ still exists; it is destroyed with the fixture.
    fs::current_path(oldCwd_);
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("RECORD_ARGS_FILE");
    unsetenv("RECORD_ARGS_EXIT");
    testkit::ResetProgramState();
  }

  void AddProgram(const std::string& name) {
    fs::copy_file(testkit::RecorderPath(), dir_ / ("bin/" + name));
  }
  void Read(const std::string& text) {
    testkit::WriteFile(dir_ / "PROCESS.LST", text);
    list_ = ReadProcessFile(dir_ / "PROCESS.LST");
  }
  // A decoded file in files/; its path.
  std::string Decoded(const std::string& name) {
    testkit::WriteFile(dir_ / ("files/" + name), "data");
    return dir_ / ("files/" + name);
  }
  // Each recorded run: the program it started as, then its arguments.
  std::vector<Args> Runs() { return testkit::RecordedRuns(dir_ / "args.txt"); }
  std::string Bin(const std::string& name) { return dir_ / ("bin/" + name); }
  std::string LogText() { return testkit::ClosedLogText(dir_ / "VELDRIM.LOG"); }
  // Reads a process file that must end in Fatal; what it printed.
  std::string ReadFatal(const std::string& text) {
    env_.err.clear();
    try {
      Read(text);
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 255);
      return env_.err;
    }
    ADD_FAILURE() << "no fatal error for:\n" << text;
    return env_.err;
  }

  testkit::TempDir dir_;
  testkit::CaptureEnv env_;
  platform::Env* previous_ = nullptr;
  std::string oldPath_;
  fs::path oldCwd_;
  std::unique_ptr<TProcessList> list_;  // what the test read
};

TEST_F(ProcessListTest, ReaderKeepsCaseWhereItMatters) {
  Read("; the sysop's programs\r\n"
       "RUN tool outside a block is ignored\r\n"
       "\tProcess\tunpack \r\n"
       "  run TOOL.EXE\r\n"
       "  opt -Out=%s trailing words\r\n"
       "  file *.zip,!x*.*\r\n"
       "  %DOS% break\r\n"
       "  %OS2% opt ignored\r\n"
       "end\r\n"
       "process second\r\nrun other\r\nfile *\r\nend\r\n");
  ASSERT_NE(list_, nullptr);
  ASSERT_EQ(list_->size(), 2u);
  const TProcessItem& a = (*list_)[0];
  EXPECT_EQ(a.Name, "UNPACK");
  // TOOL.EXE on the RUN line finds bin/tool, and other finds bin/Other: neither case nor the .EXE
  // counts.
  EXPECT_EQ(a.Program, Bin("tool"));
  // OPT takes one word, so the trailing words are gone. Had the %OS2% line been read, Options
  // would be "ignored".
  EXPECT_EQ(a.Options, "-Out=%s");
  EXPECT_EQ(a.Wildcard, "*.ZIP,!X*.*");
  EXPECT_EQ(a.Break, 1);
  const TProcessItem& b = (*list_)[1];
  EXPECT_EQ(b.Name, "SECOND");
  EXPECT_EQ(b.Program, Bin("Other"));
  EXPECT_EQ(b.Options, "%s");
  EXPECT_EQ(b.Break, 0);
  EXPECT_EQ(env_.out, "Process list '" + (dir_ / "PROCESS.LST") + "'...\r\n");
}

TEST_F(ProcessListTest, ReaderFatalTexts) {
  // Executable and in the current directory, but not on PATH, so it must count as not found.
  testkit::WriteFile(dir_ / "work/planted", "#!/bin/sh\nexit 0\n");
  chmod((dir_ / "work/planted").c_str(), 0755);
  // The case without RUN has CR LF in its text to show that the name is empty; without it any name
  // would match. Block B lacks FILE after a complete block A, so a mask carried over from A would
  // show.
  const testkit::TextCase<std::string> cases[] = {
      {"PROCESS A\nRUN tool\nFILE *.ZIP\nPROCESS B\n", "Previous block is not closed: A"},
      {"PROCESS A\nRUN tool\nFILE *.ZIP\nEND\nPROCESS B\nRUN tool\nEND\n",
       "Wildcard not defined for process B"},
      {"PROCESS A\nRUN nosuch\nFILE *.*\nEND\n", "Process to run not found: nosuch"},
      {"PROCESS A\nFILE *.*\nEND\n", "Process to run not found: \r\n"},
      {"PROCESS A\nRUN planted\nFILE *.*\nEND\n", "Process to run not found: planted"},
      {"PROCESS A\nRUN tool\nFOO bar\nEND\n", "Unknown parameter: FOO at block 'A'"},
      {"PROCESS A\nRUN tool\nFILE *.*\n", "\"End\" expected for process block A"},
      {"PROCESS\n", "Process name not defined!"},
  };
  for (const auto& c : cases) {
    std::string out = ReadFatal(c.in);
    EXPECT_NE(out.find("! Error: " + c.want), std::string::npos) << c.in << "\n" << out;
    list_.reset();
  }
  std::string out;
  // ReadFatal can't serve here, as it writes the file before reading it.
  try {
    ReadProcessFile(dir_ / "ABSENT.LST");
  } catch (const FatalExit&) {
    out = env_.err;
  }
  EXPECT_NE(out.find("Not found: " + (dir_ / "ABSENT.LST")), std::string::npos) << out;
}

TEST_F(ProcessListTest, OptionTemplateExpansion) {
  // Long enough to show a cut at 255 characters.
  const std::string longPath = "/" + std::string(300, 'p') + "/F.ZIP";
  // Pairs are taken from left to right: in %%s the first two characters give %, and the s is then
  // plain text; in %q%s% both the unknown pair and the lone % at the end vanish.
  struct Case {
    std::string options, want;
  } cases[] = {
      {"%s", "/x/F.ZIP"},       {"-i%S", "-i/x/F.ZIP"}, {"100%%", "100%"},
      {"%q%s%", "/x/F.ZIP"},    {"a%", "a"},            {"%%s", "%s"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandProcessOptions(c.options, "/x/F.ZIP"), c.want);
  EXPECT_EQ(ExpandProcessOptions("-f=%s", longPath), "-f=" + longPath);
}

TEST_F(ProcessListTest, MatchingBlocksRunInFileOrderUntilBreak) {
  const std::string block2 = "PROCESS TWO\nRUN Other\nOPT -x%s\nFILE *.ZIP\nEND\n";
  const std::string zip = Decoded("GAME.ZIP");
  // SKIP stands between two matching blocks, so a mismatch must pass on to the next block rather
  // than end the walk.
  Read("PROCESS ONE\nRUN tool\nFILE *.ZIP\nEND\n"
       "PROCESS SKIP\nRUN tool\nFILE *.TXT\nEND\n" + block2);
  RunProcessList(list_.get(), zip, "GAME.ZIP");
  EXPECT_EQ(Runs(), (std::vector<Args>{{Bin("tool"), zip}, {Bin("Other"), "-x" + zip}}));
  // The program writes \xFE as a CP866 byte, while the capture holds UTF-8.
  EXPECT_EQ(env_.out,
            platform::Cp866ToUtf8("Process list '" + (dir_ / "PROCESS.LST") + "'...\r\n"
                                  "\xFE Starting process ONE\r\nOk\r\n"
                                  "\xFE Starting process TWO\r\nOk\r\n"));
  std::string log = LogText();
  EXPECT_NE(log.find("Start process: ONE"), std::string::npos);
  EXPECT_EQ(log.find("Start process: SKIP"), std::string::npos);
  EXPECT_NE(log.find("E/L: 0"), std::string::npos);

  // The recorder adds to its file, so the runs of the first half must go before counting again.
  fs::remove(dir_ / "args.txt");
  list_.reset();
  Read("PROCESS ONE\nRUN tool\nFILE *.ZIP\nBREAK\nEND\n" + block2);
  RunProcessList(list_.get(), zip, "GAME.ZIP");
  EXPECT_EQ(Runs(), (std::vector<Args>{{Bin("tool"), zip}}));
  RunProcessList(list_.get(), Decoded("README.TXT"), "README.TXT");
  EXPECT_EQ(Runs().size(), 1u);  // no block matches
}

TEST_F(ProcessListTest, HostileNameArrivesAsOneArgument) {
  // A shell reading this name would run touch, split it at the & and take the quotes away.
  const std::string name = "a$(touch X)&'b'!.zip";
  const std::string path = Decoded(name);
  Read("PROCESS P\nRUN tool\nOPT --file=%s\nFILE *.ZIP\nEND\n");
  // The decoder hands over the DOS path; the program gets its host form.
  RunProcessList(list_.get(), dir_ / "FILES/" + name, "A$(TOUCH X)&'B'!.ZIP");
  EXPECT_EQ(Runs(), (std::vector<Args>{{Bin("tool"), "--file=" + path}}));
  for (const char* d : {"work", "files", "bin", ""})
    for (const std::string& f : testkit::ListDir(dir_ / d)) EXPECT_NE(f, "X") << d;
}

TEST_F(ProcessListTest, ExitCodesAndFailedStartsAreLogged) {
  const std::string zip = Decoded("GAME.ZIP");
  Read("PROCESS P\nRUN tool\nFILE *.*\nEND\n");
  setenv("RECORD_ARGS_EXIT", "3", 1);
  RunProcessList(list_.get(), zip, "GAME.ZIP");
  // The list keeps the path the reader found, so the loss shows up at the start of the program, as
  // an Err line and no record.
  fs::remove(dir_ / "bin/tool");  // gone after start-up
  RunProcessList(list_.get(), zip, "GAME.ZIP");
  std::string log = LogText();
  EXPECT_NE(log.find("E/L: 3"), std::string::npos) << log;
  EXPECT_NE(log.find("Err: 2"), std::string::npos) << log;
  EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(ProcessListTest, ProgramPlantedInCurrentDirectoryIsNotRun) {
  const std::string planted = dir_ / "work/tool";
  testkit::WriteFile(planted, "#!/bin/sh\ntouch \"$0.ran\"\n");
  chmod(planted.c_str(), 0755);
  // The dot and the empty entry both mean the current directory, where the planted tool lies, and
  // come before bin; the search must pass them over.
  setenv("PATH", (".::work:" + dir_.path() + "bin").c_str(), 1);
  const std::string zip = Decoded("GAME.ZIP");
  Read("PROCESS P\nRUN tool\nFILE *.*\nEND\n");
  RunProcessList(list_.get(), zip, "GAME.ZIP");
  EXPECT_EQ(Runs(), (std::vector<Args>{{Bin("tool"), zip}}));
  EXPECT_FALSE(testkit::Exists(planted + ".ran"));
}

TEST_F(ProcessListTest, NothingRunsWithDizInfoOff) {
  Settings.DizInfo = 0;
  Read("PROCESS P\nRUN tool\nFILE *.*\nEND\n");
  // An attempt to open this file would be fatal, so a null list shows that DizInfo is tested
  // first.
  list_ = ReadProcessFile(dir_ / "ABSENT.LST");  // not even looked at
  EXPECT_EQ(list_, nullptr);
  RunProcessList(list_.get(), Decoded("GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(Runs(), std::vector<Args>{});
  EXPECT_EQ(env_.out, "");
}

}  // namespace
