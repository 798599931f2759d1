/*
 * Runs real scripts and system programs to pin down how a command line is split, how a program is
 * looked up and what comes back from running it. The fixture builds a temporary tree with one
 * script in Bin and another in work, puts Bin on PATH and makes work the current directory, so
 * that finding HereOnly by its bare name would betray a search of the current directory. PATH, the
 * current directory and file descriptor 1 belong to the whole process, so the fixture and its
 * capture helper put back what they change.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/testkit/testkit.h"

namespace platform {
namespace {

TEST(SplitCommandLineTest, BlanksSeparateQuotesGroup) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine("  a  b\tc "), (V{"a", "b", "c"}));
  // Quotes may open in the middle of a word: y"z w" comes out as the one word yz w, without the
  // quotes.
  EXPECT_EQ(SplitCommandLine("x \"two words\" y\"z w\""), (V{"x", "two words", "yz w"}));
  // An empty pair of quotes still makes a word, so an empty argument can be passed; an empty line
  // makes none.
  EXPECT_EQ(SplitCommandLine("\"\" end"), (V{"", "end"}));
  EXPECT_EQ(SplitCommandLine(""), V{});
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = getenv("PATH");
    // Has to be read before the chdir below, or TearDown would have nowhere to go back to.
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    std::filesystem::create_directories(dir_ / "Bin");
    std::filesystem::create_directories(dir_ / "work");
    // Writes its second argument to the file named by the first, and a line to stdout.
    Script(dir_ / "Bin/MyTool", "#!/bin/sh\necho visible\nprintf '%s' \"$2\" > \"$1\"\n");
    Script(dir_ / "work/HereOnly", "#!/bin/sh\nexit 0\n");
    // Bin comes first, so its scripts win over system programs. The concatenation relies on
    // dir_.path() ending in a separator.
    setenv("PATH", (dir_.path() + "Bin:/usr/bin:/bin").c_str(), 1);
    ASSERT_EQ(chdir((dir_ / "work").c_str()), 0);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    // Leaves work before dir_ and the other members are destroyed.
    ASSERT_EQ(chdir(oldCwd_), 0);
  }
  static void Script(const std::string& path, const std::string& text) {
    testkit::WriteFile(path, text);
    chmod(path.c_str(), 0755);
  }
  // Standard output of fn, caught from file descriptor 1.
  std::string Stdout(const std::function<void()>& fn) {
    std::string file = dir_ / "stdout.txt";
    // Text already waiting in stdio's buffer would otherwise end up in the capture file.
    fflush(stdout);
    int saved = dup(1);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The descriptor itself is redirected, not the stdio stream, because child processes inherit
    // descriptors.
    dup2(fd, 1);
    close(fd);
    fn();
    // What fn printed through stdio must reach the file before descriptor 1 is put back.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return testkit::ReadFile(file);
  }
  std::string oldPath_;
  char oldCwd_[4096];
  testkit::TempDir dir_;
};

TEST_F(ProcessTest, ArgumentsArriveLiterallyAndNothingElseRuns) {
  // One legal file name, since it holds no slash. A shell would take it apart and run touch x, and
  // the listing would then differ.
  const std::string evil = "$(touch x); rm -rf * `touch y` > z";
  RunResult r = RunProgram("touch", {evil});
  ASSERT_TRUE(r.Ok()) << r.dosError << " " << r.exitCode;
  EXPECT_EQ(testkit::ListDir(dir_ / "work"), (std::vector<std::string>{evil, "HereOnly"}));

  // The redirection stands between program and arguments, so it must be taken out for out.txt to
  // arrive as the first argument and evil as the second.
  r = RunCommandInterpreter(std::vector<std::string>{"/C", "mytool", ">nul", "out.txt", evil});
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(testkit::ReadFile(dir_ / "work/out.txt"), evil);
}

TEST_F(ProcessTest, ExitStatusSignalAndFailedStart) {
  RunResult r = RunProgram("sh", {"-c", "exit 3"});
  // The program did start, so there is no DOS error; the exit code alone makes Ok() false.
  EXPECT_EQ(r.dosError, kDosOk);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.Ok());

  // The shell kills itself: $$ is its own process number.
  r = RunProgram("sh", {"-c", "kill -KILL $$"});
  EXPECT_TRUE(r.signaled);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.Ok());

  r = RunProgram("no-such-program.exe", {});
  EXPECT_EQ(r.dosError, kDosFileNotFound);
  EXPECT_FALSE(r.Ok());

  testkit::WriteFile(dir_ / "Bin/notexec", "");
  chmod((dir_ / "Bin/notexec").c_str(), 0644);
  // The file exists but has no execute permission, which counts as not found.
  EXPECT_EQ(RunProgram(dir_ / "Bin/notexec", {}).dosError, kDosFileNotFound);
}

TEST_F(ProcessTest, ProgramsAreFoundAlongPathIgnoringCase) {
  std::string tool = dir_ / "Bin/MyTool";
  EXPECT_EQ(FindProgram("mytool"), tool);
  EXPECT_EQ(FindProgram("MYTOOL.EXE"), tool);
  EXPECT_EQ(FindProgram("MyTool.bat"), tool);
  // The directory part, too, is matched ignoring case and with a backslash as separator.
  EXPECT_EQ(FindProgram(dir_.path() + "BIN\\MYTOOL.COM"), tool);
  EXPECT_EQ(FindProgram("HereOnly"), "");  // the current directory is not searched
  EXPECT_EQ(FindProgram("mytool.zip"), "");
  EXPECT_EQ(FindProgram("./HereOnly"), dir_ / "work/HereOnly");
}

TEST_F(ProcessTest, EmptyAndRelativePathEntriesAreNotSearched) {
  std::filesystem::create_directories(dir_ / "work/sub");
  Script(dir_ / "work/sub/InSub", "#!/bin/sh\nexit 0\n");
  // Seen from work, sub and ../work are real directories holding InSub and HereOnly, so only the
  // rule against relative entries hides them. Bin stands last to show that the walk goes on past
  // such entries.
  setenv("PATH", (".::sub:work:../work:" + dir_.path() + "Bin").c_str(), 1);
  EXPECT_EQ(FindProgram("HereOnly"), "");
  EXPECT_EQ(FindProgram("InSub"), "");
  EXPECT_EQ(FindProgram("mytool"), dir_ / "Bin/MyTool");
}

// A program's own directory comes before PATH, PATH before nothing, and the
// current directory never, also when it is the directory PATH would give.
TEST_F(ProcessTest, FirstDirectoryThenPathNeverTheCurrentOne) {
  std::filesystem::create_directories(dir_ / "Home");
  Script(dir_ / "Home/mytool", "#!/bin/sh\nexit 0\n");
  Script(dir_ / "Home/Decode", "#!/bin/sh\nexit 0\n");
  testkit::WriteFile(dir_ / "Home/notexec", "");
  // A decoy: its spelling fits the name asked for exactly, while the wanted Home/Decode differs in
  // case.
  Script(dir_ / "work/decode", "#!/bin/sh\nexit 0\n");
  const std::string home = dir_ / "Home/";
  struct Case { std::string name, want; };
  const Case cases[] = {
      {"mytool", dir_ / "Home/mytool"},         // the first directory wins over PATH
      {"MYTOOL.EXE", dir_ / "Home/mytool"},     // its DOS name too
      {"decode", dir_ / "Home/Decode"},         // case ignored; not the current dir's
      {"HereOnly", ""},                         // in the current directory only
      {"notexec", ""},                          // no program
      {"sh", "/usr/bin/sh"},                    // along PATH when not at home
      {dir_ / "Bin/MyTool", dir_ / "Bin/MyTool"},  // a directory given: that one
  };
  for (const Case& c : cases) EXPECT_EQ(FindProgram(c.name, home), c.want) << c.name;
  // The current directory as the first directory is a choice of the caller;
  // as a relative PATH entry it is still never searched.
  setenv("PATH", ".", 1);
  EXPECT_EQ(FindProgram("HereOnly", home), "");
  // An empty first directory adds nothing to the search, not even the current directory.
  EXPECT_EQ(FindProgram("mytool", ""), "");
}

TEST_F(ProcessTest, DataFilesAlongPath) {
  testkit::WriteFile(dir_ / "Bin/View.Ext", "x");
  testkit::WriteFile(dir_ / "work/here.ext", "x");
  // The result carries the spelling on disk, not the one asked for.
  EXPECT_EQ(FindFileAlongPath("VIEW.EXT"), dir_ / "Bin/View.Ext");
  EXPECT_EQ(FindFileAlongPath("here.ext"), "");
  EXPECT_EQ(FindFileAlongPath(""), "");
}

TEST_F(ProcessTest, CommandInterpreterFormSendsStdoutToNul) {
  // MyTool prints a line on each run, so an empty capture proves that all three ways of reaching
  // the interpreter honoured the redirection.
  std::string out = Stdout([] {
    EXPECT_TRUE(RunCommandInterpreter("/C MYTOOL.EXE >nul a.txt one").Ok());
    EXPECT_TRUE(RunProgram("COMMAND.COM", {"/c", "mytool", ">NUL", "b.txt", "two"}).Ok());
    EXPECT_TRUE(RunProgram("", {"/C", "mytool", ">nul", "e.txt", "empty COMSPEC"}).Ok());
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(testkit::ReadFile(dir_ / "work/a.txt"), "one");
  EXPECT_EQ(testkit::ReadFile(dir_ / "work/b.txt"), "two");
  EXPECT_EQ(testkit::ReadFile(dir_ / "work/e.txt"), "empty COMSPEC");

  // Without the redirection the line comes through, which also shows that the capture works.
  out = Stdout([] { EXPECT_TRUE(RunCommandInterpreter("/C mytool c.txt three").Ok()); });
  EXPECT_EQ(out, "visible\n");
  // Once the redirection is taken out, no program name is left to run.
  EXPECT_EQ(RunCommandInterpreter("/C >nul").dosError, kDosFileNotFound);
}

}  // namespace
}  // namespace platform
