/*
 * Checks coloured output, fatal and run-time errors, the memory check, erasing and held output by
 * comparing exact bytes from the captured streams and from files in a temporary directory. The
 * fixture installs a capturing environment and resets the program state around each test, since
 * settings, colours and the environment are globals that would leak into the next one. Cases that
 * end the process run in a forked child, whose two streams come back through pipes. The
 * held-output tests mark places, fill them late and compare the result with the same text written
 * directly.
 */
#include "common/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "common/log.h"
#include "common/program.h"
#include "common/settings.h"
#include "platform/console.h"
#include "platform/fault_env.h"
#include "platform/process.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

// Captures the console bytes of a terminal and gives the program a
// directory of its own.
class ConsoleEnv : public testkit::CaptureEnv {
 public:
  explicit ConsoleEnv(std::string programDir) : CaptureEnv(true, std::move(programDir)) {}
};

// The mark put before a run-time error on standard error. It is written as a code page 866 byte
// and converted, because the captured streams hold UTF-8.
const std::string kMark = platform::Cp866ToUtf8("\xFE");

class ConsoleTest : public ::testing::Test {
 protected:
  // The environment goes in before the colour calls, so that their escapes land in the capture and
  // not on the real console. Clearing the capture comes last, so a test starts with an empty out.
  void SetUp() override {
    testkit::ResetProgramState();
    previous_ = platform::SetEnv(&env_);
    platform::ConsoleEnableColor(true);
    platform::ConsoleSetAttr(kColorNormal);
    // Makes colour 3 the attribute that RestoreNormalAttr returns to, which is why expected output
    // ends in cyan below.
    RememberNormalAttr();
    env_.out.clear();
  }
  // Undoes what a test may have left in globals. The environment must go back while env_ still
  // exists, and colour is switched on again because a test with NoColor leaves it off.
  void TearDown() override {
    testkit::ResetProgramState();
    SetRuntimeErrorText(nullptr);
    platform::SetEnv(previous_);
    platform::ConsoleEnableColor(true);
  }
  testkit::TempDir dir_;
  // Built from the path of dir_, so dir_ has to be declared first: members are constructed in the
  // order of their declaration.
  ConsoleEnv env_{dir_.path()};
  platform::Env* previous_ = nullptr;
};

TEST_F(ConsoleTest, NoColorAndQuiet) {
  Settings.NoColor = 1;
  WriteColored("Done.\r\n", kColorBanner);
  WriteMsg("plain");
  SetColor(kColorError);
  RestoreNormalAttr();
  EXPECT_EQ(env_.out, "Done.\r\nplain");
  // NoColor is a program setting, yet using it also turns off the platform's own colour switch.
  EXPECT_FALSE(platform::ConsoleColorEnabled());

  // Quiet goes further than NoColor: the text itself is dropped, not just its colours.
  env_.out.clear();
  Settings.Quiet = 1;
  WriteColored("x", kColorError);
  WriteMsg("y");
  EXPECT_EQ(env_.out, "");
}

// PC colour numbers as ANSI escapes: 3 cyan, 11 light cyan, 12 light red,
// 13 light magenta.
const std::string kCyan = "\x1b[0;36m", kLightCyan = "\x1b[0;96m", kLightRed = "\x1b[0;91m",
                  kLightMagenta = "\x1b[0;95m";

// The attribute found is 11 and the normal one is 3, so a closing light cyan rather than cyan
// shows that the found attribute came back.
TEST_F(ConsoleTest, WriteColoredRestoresTheAttributeItFound) {
  platform::ConsoleSetAttr(kColorInfo);
  env_.out.clear();
  WriteColored("warn\r\n", kColorWarning);
  EXPECT_EQ(env_.out, kLightMagenta + "warn\r\n" + kLightCyan);
  EXPECT_EQ(platform::ConsoleGetAttr(), kColorInfo);
}

// The error goes to standard error, also under Quiet; the console only
// turns red around it.
TEST_F(ConsoleTest, FatalPrintsAndThrows255) {
  struct Case {
    bool noColor, quiet;
    std::string out;
  };
  const Case cases[] = {
      {false, false, kLightRed + kCyan},
      {true, false, ""},
      {false, true, ""},
  };
  for (const auto& c : cases) {
    Settings.NoColor = c.noColor;
    Settings.Quiet = c.quiet;
    // Starts from an attribute other than the normal one. The expected closing escape is cyan, so
    // after a fatal error the console ends in the normal attribute, unlike after WriteColored.
    platform::ConsoleSetAttr(kColorInfo);
    env_.out.clear();
    env_.err.clear();
    try {
      // Fatal leaves by throwing FatalExit, so the next statement runs only if it wrongly came
      // back.
      Fatal("Can't open VELDRIM.CFG");
      ADD_FAILURE() << "Fatal returned";
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 255);
    }
    EXPECT_EQ(env_.out, c.out) << c.noColor << c.quiet;
    EXPECT_EQ(env_.err, "\r\n! Error: Can't open VELDRIM.CFG\r\n\r\n");
  }
  // A second argument becomes a line of its own under the error text, before the closing blank
  // line.
  env_.err.clear();
  EXPECT_THROW(Fatal("Error reading configuration file!", "Configuration file: /x/VELDRIM.CFG"),
               FatalExit);
  EXPECT_EQ(env_.err,
            "\r\n! Error: Error reading configuration file!\r\nConfiguration file: "
            "/x/VELDRIM.CFG\r\n\r\n");
}

TEST_F(ConsoleTest, ErrorExitProcAppendsToProgramDirErrorLog) {
  Settings.NoColor = 1;
  testkit::TempDir elsewhere;
  std::string cwd = env_.CurrentDir();
  // Moves away from the program's directory, so that a log opened relative to the current
  // directory would turn up in elsewhere, which must stay empty.
  ASSERT_EQ(env_.ChangeDir(elsewhere.path()), 0);
  ErrorExitProc(204, 0);
  // The address is printed as eight upper-case hex digits: 0x1234ABCD gives 1234ABCD and 0 gives
  // 00000000. This second call must append to the log and keep the first line.
  ErrorExitProc(100, 0x1234ABCD);
  env_.ChangeDir(cwd);
  EXPECT_EQ(testkit::ReadFile(dir_ / "uu_error.log"),
            "VELDRIM ERROR: Runtime error 204 at 00000000\r\n"
            "VELDRIM ERROR: Runtime error 100 at 1234ABCD\r\n");
  EXPECT_TRUE(testkit::ListDir(elsewhere.path()).empty());
  EXPECT_EQ(env_.out, "");
  EXPECT_EQ(env_.err, "\r\n" + kMark + " VELDRIM ERROR: Runtime error 204 at 00000000\r\n\r\n"
                      "\r\n" + kMark + " VELDRIM ERROR: Runtime error 100 at 1234ABCD\r\n\r\n");
}

TEST_F(ConsoleTest, ErrorExitProcWithoutDebugOrWritableDir) {
  Settings.NoColor = 1;
  // With Debug off the error log is not written at all.
  Settings.Debug = 0;
  ErrorExitProc(200, 0);
  EXPECT_FALSE(testkit::Exists(dir_ / "uu_error.log"));

  Settings.Debug = 1;
  // The program directory does not exist, so the log cannot be created. The error must still reach
  // standard error, and nothing may be thrown from the reporting itself.
  ConsoleEnv gone(dir_ / "missing/");
  platform::SetEnv(&gone);
  EXPECT_NO_THROW(ErrorExitProc(216, 0));
  // gone is a local, so the global pointer has to leave it before the test body ends.
  platform::SetEnv(&env_);
  EXPECT_EQ(gone.err, "\r\n" + kMark + " VELDRIM ERROR: Runtime error 216 at 00000000\r\n\r\n");
}

std::string DecoderText(int number, uint32_t) { return "VELDRIM: code " + std::to_string(number); }

TEST_F(ConsoleTest, ProgramsInstallTheirOwnErrorText) {
  Settings.NoColor = 1;
  Settings.Quiet = 1;
  // The installed function supplies the whole text for both the log and standard error; the caller
  // adds the mark and the line ends. TearDown removes it again.
  SetRuntimeErrorText(DecoderText);
  ErrorExitProc(2, 0);
  EXPECT_EQ(testkit::ReadFile(dir_ / "uu_error.log"), "VELDRIM: code 2\r\n");
  EXPECT_EQ(env_.out, "");
  EXPECT_EQ(env_.err, "\r\n" + kMark + " VELDRIM: code 2\r\n\r\n");  // also under Quiet
}

// Three amounts of free memory give three outcomes: 300000 changes nothing, 200000 cuts the
// buffers (4096 / 4 = 1024 for the section buffer), and 100000 is too little even after the cut.
TEST_F(ConsoleTest, CheckMemoryQuartersBuffersOrStops) {
  env_.SetFreeMemory(300000);
  CheckMemory();
  EXPECT_EQ(Settings.SectionBufSize, 4096);
  EXPECT_EQ(env_.out, "");

  Settings.NoColor = 1;
  env_.SetFreeMemory(200000);
  CheckMemory();
  EXPECT_EQ(Settings.SectionBufSize, 1024);
  EXPECT_EQ(Settings.PktOutBufSize, 16128);
  EXPECT_EQ(Settings.PktInBufSize, 16128);
  EXPECT_EQ(env_.out, "Insufficient free memory space - reducing buffers...\r\n");

  // The step before has cut the sizes, so the last one starts again from the defaults. The notice
  // about reducing still comes out before the fatal error.
  Settings = TSettings{};
  Settings.NoColor = 1;
  env_.out.clear();
  env_.SetFreeMemory(100000);
  EXPECT_THROW(CheckMemory(), FatalExit);
  EXPECT_EQ(env_.out, "Insufficient free memory space - reducing buffers...\r\n");
  EXPECT_EQ(env_.err, "\r\n! Error: Out of memory!\r\n\r\n\r\n");
}

TEST_F(ConsoleTest, EraseIfExists) {
  testkit::WriteFile(dir_ / "OLD.FLG", "x");
  std::filesystem::create_directory(dir_ / "SUB");
  // The name matches regardless of case: old.flg erases OLD.FLG.
  EXPECT_TRUE(EraseIfExists(dir_ / "old.flg"));
  EXPECT_FALSE(testkit::Exists(dir_ / "OLD.FLG"));
  EXPECT_TRUE(EraseIfExists(dir_ / "NONE.FLG"));
  // A directory of that name is not a file to erase: the call succeeds and leaves it in place.
  EXPECT_TRUE(EraseIfExists(dir_ / "SUB"));
  EXPECT_TRUE(testkit::Exists(dir_ / "SUB"));
  testkit::WriteFile(dir_ / "A.FLG", "x");
  EXPECT_TRUE(EraseIfExists(dir_ / "*.FLG"));  // a wildcard selects nothing
  EXPECT_TRUE(testkit::Exists(dir_ / "A.FLG"));
}

// Sets a flag when unwound, to show that destructors run before the exit.
struct Guard {
  // Points to a flag of the caller, which must outlive the guard.
  bool* ran;
  ~Guard() { *ran = true; }
};

// RunMain turns whatever ends the body into an exit code. A RuntimeError keeps its own number,
// while standard exceptions get a fixed one: 203 for bad_alloc, 201 for out_of_range and 217 for
// others.
TEST_F(ConsoleTest, RunMainExitCodes) {
  struct Case {
    const char* what;
    std::function<void()> body;
    int code;
  };
  const Case cases[] = {
      {"normal end", [] {}, 0},
      {"fatal", [] { Fatal("stop"); }, 255},
      {"run-time error", [] { throw RuntimeError{101}; }, 101},
      {"allocation failure", [] { throw std::bad_alloc(); }, 203},
      {"index out of range", [] { (void)std::string("ab").at(5); }, 201},
      {"other exception", [] { throw std::runtime_error("odd"); }, 217},
  };
  char arg0[] = "/nonexistent/scan";
  char* argv[] = {arg0, nullptr};
  for (const auto& c : cases) {
    bool unwound = false;
    int code = RunMain(1, argv, [&] {
      platform::SetEnv(&env_);
      env_.SetFreeMemory(1 << 30);
      Settings.NoColor = 1;
      Settings.Quiet = 1;
      // Lives inside the body, so the flag is set only if the stack was unwound before RunMain
      // returned its code.
      Guard guard{&unwound};
      c.body();
    });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_TRUE(unwound) << c.what;
  }
  // The normal end and the fatal error leave no entry; the other four cases append theirs in table
  // order.
  EXPECT_EQ(testkit::ReadFile(dir_ / "uu_error.log"),
            "VELDRIM ERROR: Runtime error 101 at 00000000\r\n"
            "VELDRIM ERROR: Runtime error 203 at 00000000\r\n"
            "VELDRIM ERROR: Runtime error 201 at 00000000\r\n"
            "VELDRIM ERROR: Runtime error 217 at 00000000\r\n");
}

// The body throws with the log open, so closing it is left to RunMain. The null Log and the final
// Done line together show that the log was ended properly.
TEST_F(ConsoleTest, RunMainClosesTheLogAfterARuntimeError) {
  char arg0[] = "/nonexistent/scan";
  char* argv[] = {arg0, nullptr};
  int code = RunMain(1, argv, [&] {
    platform::SetEnv(&env_);
    env_.SetFreeMemory(1 << 30);
    Settings.Quiet = 1;
    Settings.LogFile = dir_ / "SCAN.LOG";
    OpenLog("mode");
    LogLine("working", 1);
    throw RuntimeError{100};
  });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(Log, nullptr);
  std::string log = testkit::ReadFile(dir_ / "SCAN.LOG");
  EXPECT_NE(log.find("working\r\n"), std::string::npos);
  EXPECT_NE(log.find(", Done.\r\n"), std::string::npos);
}

struct ChildResult {
  // Stays -1 when the child was killed by a signal and did not exit by itself.
  int exitCode = -1;
  std::string out, err;
};

// Runs RunMain with body in a child process, its standard output and
// standard error captured (the little they hold fits the pipes).
ChildResult RunMainInChild(const std::string& programDir, void (*body)(), bool quiet = false) {
  int fds[2], errFds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(pipe(errFds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(errFds[1], 2);
    close(fds[0]);
    close(errFds[0]);
    // Points the child at the test's directory, where its uu_error.log is looked for afterwards.
    setenv("VELDRIM_DIR", programDir.c_str(), 1);
    char arg0[] = "/nonexistent/scan";
    char* argv[] = {arg0, nullptr};
    Settings = TSettings{};
    Settings.NoColor = 1;
    Settings.Quiet = quiet;
    // Drops the capturing environment inherited through the fork, so that output goes to
    // descriptors 1 and 2, which now lead to the pipes.
    platform::SetEnv(nullptr);
    RunMain(1, argv, body);
    // Reached when RunMain returns, whatever its code, so 99 can't be mistaken for an exit made by
    // a signal's handling. _exit skips the exit handlers and static destructors copied from the
    // parent.
    _exit(99);
  }
  // The parent must give up its write ends, or the reads below would never see the end of the
  // data.
  close(fds[1]);
  close(errFds[1]);
  ChildResult result;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, n);
  while ((n = read(errFds[0], buf, sizeof buf)) > 0) result.err.append(buf, n);
  close(fds[0]);
  close(errFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// The pointer itself is volatile, so the compiler has to load it and cannot assume it null and
// drop the write through it.
int* volatile NullTarget = nullptr;

// Uses up the stack by at least 1 KB a call. The volatile frame is read after the inner call
// returns, which keeps the compiler from turning the recursion into a loop.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == INT32_MAX) return 0;  // never: the stack ends first
  return Recurse(depth + 1) + frame[0];
}

TEST_F(ConsoleTest, FatalSignalsEndWithTheirRunTimeError) {
  struct Case {
    void (*body)();
    int code;
  };
  const Case cases[] = {
      {[] { *NullTarget = 1; }, 216},
      {[] { (void)Recurse(0); }, 216},  // stack overflow
      {[] { raise(SIGFPE); }, 200},
  };
  // The children share one directory and append to one log, so three cases, each run loud and
  // quiet, leave six lines.
  std::string expectedLog;
  for (const auto& c : cases) {
    for (bool quiet : {false, true}) {
      ChildResult r = RunMainInChild(dir_.path(), c.body, quiet);
      std::string line = "VELDRIM ERROR: Runtime error " + std::to_string(c.code) + " at 00000000";
      EXPECT_EQ(r.exitCode, c.code);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "\r\n" + kMark + " " + line + "\r\n\r\n") << quiet;
      expectedLog += line + "\r\n";
    }
  }
  EXPECT_EQ(testkit::ReadFile(dir_ / "uu_error.log"), expectedLog);
}

}  // namespace

// Held output comes out as if every place had been filled when it was
// marked: the same bytes, colours and all, and the log lines in that order.
TEST_F(ConsoleTest, HeldOutputComesOutAsIfWrittenInPlace) {
  Settings.LogFile = dir_ / "VELDRIM.LOG";
  auto fillA = [] {
    WriteMsg("A...");
    WriteColored("Ok\r\n", kColorBanner);
    LogLine("A done", kLogPlain);
  };
  auto fillB = [] {
    WriteColored("I/O error!\r\n", kColorError);
    LogLine("B failed", kLogError);
  };
  // Writes the same sequence twice: directly, or with places marked where fillA and fillB would
  // have written. The log is removed after a run, so both start from nothing.
  auto run = [&](bool held) {
    OpenLog("mode");
    // OpenLog announces the log on the console; this drops that text.
    env_.out.clear();
    WriteColored("one\r\n", kColorInfo);
    int a = 0, b = 0;
    if (held)
      a = MarkHeldPlace();
    else
      fillA();
    WriteColored("two\r\n", kColorBanner);
    LogLine("after A", kLogPlus);
    // Place b is marked under the warning colour. When fillB runs, the program has long gone back
    // to the normal one, yet its text must restore the warning colour as if written here.
    SetColor(kColorWarning);
    if (held)
      b = MarkHeldPlace();
    else
      fillB();
    WriteMsg("three\r\n");
    LogLine("after B", kLogPlus);
    RestoreNormalAttr();
    if (held) {
      const std::string before = env_.out;
      // Only what precedes place a is out. Everything after it waits, although most of it is
      // already known.
      EXPECT_EQ(before, kLightCyan + "one\r\n" + kCyan);
      FillHeldPlace(b, fillB);  // the later place first: nothing may pass A
      EXPECT_EQ(env_.out, before);
      EXPECT_TRUE(OutputHeld());
      FillHeldPlace(a, fillA);
      EXPECT_FALSE(OutputHeld());
    }
    CloseLog();
    std::string log = testkit::ReadFile(dir_ / "VELDRIM.LOG");
    std::filesystem::remove(dir_ / "VELDRIM.LOG");
    return std::make_pair(env_.out, log);
  };
  const auto [plainOut, plainLog] = run(false);
  const auto [heldOut, heldLog] = run(true);
  EXPECT_EQ(heldOut, plainOut);
  size_t pos = 0;
  // Compares where the lines stand, not the whole logs. Each search starts at the previous match,
  // so the order is checked as well.
  for (const char* line : {"A done", "after A", "! ", "B failed", "after B", "Done."}) {
    EXPECT_EQ(plainLog.find(line, pos), heldLog.find(line, pos)) << line;
    pos = heldLog.find(line, pos);
    ASSERT_NE(pos, std::string::npos) << line;
  }
  EXPECT_EQ(platform::ConsoleGetAttr(), kColorNormal);
}

// A settler is a plain function pointer and can capture nothing, so the place it fills is kept in
// a global.
int SettlePlace = 0;
void SettleInTest() { FillHeldPlace(SettlePlace, [] { WriteMsg("filled "); }); }

// Standard output as standard error starts: the held text must be out by then.
class SplitEnv : public ConsoleEnv {
 public:
  using ConsoleEnv::ConsoleEnv;
  void WriteStderr(const std::string& bytes) override {
    // Takes the snapshot at the first error bytes only; later writes must not overwrite it.
    if (err.empty()) outBeforeError = out;
    ConsoleEnv::WriteStderr(bytes);
  }
  std::string outBeforeError;
};

// What must follow all held output lets it out first, the settler filling
// its places: a fatal error (text and log line), the end of the log, a
// child program on the console, a run-time error and a fatal signal.
TEST_F(ConsoleTest, HeldOutputComesOutBeforeWhatMustFollowIt) {
  Settings.NoColor = 1;
  Settings.LogFile = dir_ / "VELDRIM.LOG";
  SplitEnv split(dir_.path());
  platform::SetEnv(&split);
  OpenLog("mode");
  SetHeldSettler(&SettleInTest);
  WriteMsg("before ");
  SettlePlace = MarkHeldPlace();
  WriteMsg("held\r\n");
  LogLine("held line", kLogPlus);
  EXPECT_THROW(Fatal("Boom"), FatalExit);
  EXPECT_EQ(split.outBeforeError, "Logging to: " + Settings.LogFile + "\r\nbefore filled held\r\n");
  const std::string log = testkit::ReadFile(dir_ / "VELDRIM.LOG");
  // The held log line, too, has to be written before the fatal one.
  EXPECT_LT(log.find("held line"), log.find("Fatal: Boom"));

  OpenLog("mode");
  SettlePlace = MarkHeldPlace();
  LogLine("last", kLogPlus);
  // CloseLog has to let the held line out first, while there is still a log to take it.
  CloseLog();
  EXPECT_FALSE(OutputHeld());
  EXPECT_NE(testkit::ReadFile(dir_ / "VELDRIM.LOG").find("last\r\n"), std::string::npos);
  platform::SetEnv(&env_);
  // The children below are forked from this process and would inherit the settler; the case that
  // needs one sets it itself.
  SetHeldSettler(nullptr);

  struct Case {
    const char* name;
    void (*body)();
    std::string out;
  };
  const Case cases[] = {
      {"child program",
       [] {
         SetHeldSettler(&SettleInTest);
         WriteMsg("before ");
         SettlePlace = MarkHeldPlace();
         WriteMsg("held ");
         // echo writes straight to the shared standard output, so held text released any later
         // would appear after its line.
         platform::RunProgram("echo", {"child"});
         WriteMsg("after");
       },
       "before filled held child\nafter"},
      {"run-time error",
       [] {
         WriteMsg("before ");
         // No settler is set here, so the place stays empty and is dropped, while the text on both
         // sides of it comes out.
         MarkHeldPlace();
         WriteMsg("held");
         throw RuntimeError{100};
       },
       "before held"},
      {"fatal signal",
       [] {
         WriteMsg("before ");
         MarkHeldPlace();
         WriteMsg("held");
         *NullTarget = 1;
       },
       "before held"},
  };
  for (const Case& c : cases) {
    ChildResult r = RunMainInChild(dir_.path(), c.body);
    EXPECT_EQ(r.out, c.out) << c.name;
  }
  SetHeldSettler(nullptr);
}
