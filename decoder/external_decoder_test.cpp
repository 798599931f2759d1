/*
 * Runs outside decoders as real child processes and checks what reaches them and what comes back.
 * A recorder program writes down its arguments, a shell script acts out a crash, and the installed
 * uudecode and uudeview show that the templates work with real tools. The tests post sections into
 * a scratch base, then compare the result struct, console text, log and files left in TEMP_PATH.
 * Settings, environment variables and the record file are shared state: blocks within a test build
 * on what earlier blocks set, so their order matters.
 */
#include "decoder/external_decoder.h"

#include <stdlib.h>

#include <filesystem>

#include "common/config.h"
#include "decoder/decode_test_fixture.h"
#include "decoder/section_merge.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class ExternalDecoderTest : public DecodeTest {
 public:
  void SetUp() override {
    DecodeTest::SetUp();
    fs::create_directories(dir_ / "bin");
    record_ = dir_ / "args.rec";
    // The recorder is a child process and learns the record's path from the environment it
    // inherits. With RECORD_ARGS_EXIT unset it ends with status 0.
    setenv("RECORD_ARGS_FILE", record_.c_str(), 1);
    unsetenv("RECORD_ARGS_EXIT");
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so a value left here would leak into the
    // next test. The drive variable is cleared here as well, because a failed ASSERT skips the
    // rest of a test body.
    unsetenv("RECORD_ARGS_FILE");
    unsetenv("RECORD_ARGS_EXIT");
    unsetenv("VELDRIM_DRIVE_C");
    DecodeTest::TearDown();
  }

  // The argument recorder, installed as a program of this name.
  std::string Recorder(const std::string& name) {
    // The name matters to the tests: console and log lines quote the file name part of this path.
    const std::string path = dir_ / ("bin/" + name);
    fs::copy_file(testkit::RecorderPath(), path, fs::copy_options::overwrite_existing);
    return path;
  }
  // A program of this name that runs the shell script body.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ / ("bin/" + name);
    testkit::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  static std::string Tool(const std::string& name) {
    // A missing tool fails the test instead of skipping it. This is an EXPECT because ASSERT can't
    // be used in a function that returns a value.
    std::string path = platform::FindProgram(name);
    EXPECT_FALSE(path.empty()) << name << " is not installed (tests/setup-peers.sh)";
    return path;
  }

  // The arguments of each recorded run, without the program name; the
  // record starts afresh.
  std::vector<Lines> Runs() {
    // Removing the record means the next call sees later runs alone, so an empty result proves
    // that nothing was started in between.
    std::vector<Lines> runs = testkit::RecordedRuns(record_);
    for (Lines& run : runs) run.erase(run.begin());
    fs::remove(record_);
    return runs;
  }

  std::string record_;
};

// Every argument reaches the program byte for byte, whatever the values
// hold; nothing is run by a shell.
TEST_F(ExternalDecoderTest, BuildDecoderCommandTable) {
  const std::string c = dir_ / "c/";
  fs::create_directories(c + "files");
  fs::create_directories(c + "UUE");
  setenv("VELDRIM_DRIVE_C", c.c_str(), 1);
  // Three sections give the wildcard row its files, 0000_1.UUE to 0000_3.UUE.
  Post("FOO.BIN", Data(10000), 3);
  const std::string uue = Settings.UuePath;
  // A name of 140 characters is more than a DOS command line could hold; it must arrive uncut.
  const std::string longDir = dir_ / (std::string(140, 'd') + "/");
  fs::create_directories(longDir);
  // Holds a command substitution, both kinds of quotes and a %S. The %S must stay as text, since a
  // value put in is not expanded again.
  const std::string hostile = "a$(touch X)&'b'\"c\"%S.ZIP";
  const std::string f = TempOut("FOO.BIN");
  // One template with its values and the arguments expected. For "%A%R" with r "*.UUE" the
  // wildcard comes from a value, so 0000_*.UUE stays one literal argument, while "%A*.UUE" has it
  // in the template and becomes three files. A leading "-O.ZIP" turns into "./-O.ZIP", but "x%R"
  // needs no such guard. An empty %D passes no argument at all.
  struct Case {
    std::string tmpl, s, d, r;
    Lines args;
  } cases[] = {
      {"-d %D %S", "C:\\UUE\\0000_1.UUE", "C:\\FILES\\", "FOO.BIN",
       {"-d", c + "files/", c + "UUE/0000_1.UUE"}},
      {"100%% %X -o%X end%", uue + "0000_1.UUE", dest_, "FOO.BIN", {"100%", "-o", "end"}},
      {"-o %f %sz", uue + "0000_1.UUE", dest_, "FOO.BIN", {"-o", f, uue + "0000_1.UUEz"}},
      {"%S", longDir + "0000_1.UUE", dest_, "FOO.BIN", {longDir + "0000_1.UUE"}},
      {"-o %R %S", uue + "0000_1.UUE", dest_, hostile, {"-o", hostile, uue + "0000_1.UUE"}},
      {"%R x%R", uue + "0000_1.UUE", dest_, "-O.ZIP", {"./-O.ZIP", "x-O.ZIP"}},
      {"-i -o %A*.UUE %A*.NONE", uue + "0000_1.UUE", dest_, "FOO.BIN",
       {"-i", "-o", uue + "0000_1.UUE", uue + "0000_2.UUE", uue + "0000_3.UUE",
        uue + "0000_*.NONE"}},
      {"%A%R", uue + "0000_1.UUE", dest_, "*.UUE", {uue + "0000_*.UUE"}},
      {"%M %D -x", uue + "0000_1.UUE", "", "FOO.BIN", {Settings.TempPath + "_TEMP_.UUE", "-x"}},
  };
  const std::string program = Recorder("decoder");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tmpl);
    const Lines args = BuildDecoderCommand(k.tmpl, k.s, f, k.d, k.r, uue + "0000_");
    // Checked twice: first the list as built, then what a started process really received.
    EXPECT_EQ(args, k.args);
    ASSERT_TRUE(RunExternalDecoder(program, args).Ok());
    EXPECT_EQ(Runs(), std::vector<Lines>{k.args});
  }
  // Had a shell seen the hostile name, its touch would have left X in the working directory.
  // TEMP_PATH is where the child runs; the others are looked at as well.
  for (const std::string& where : {dir_.path(), Settings.TempPath, uue, c})
    EXPECT_FALSE(testkit::Exists(where + "X")) << where;
}

// sharutils uudecode takes a one-section file; on three sections it fails,
// its partial output goes, and uudeview decodes them as the alternative.
TEST_F(ExternalDecoderTest, RealDecoders) {
  decoders_.Decoder = Tool("uudecode");
  Settings.DecoderParams = "-o %F %S";
  const std::string one = Data(20000, 3);
  std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", one, 1);
  TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.DecoderRan);
  EXPECT_EQ(r.Size, 20000);
  EXPECT_TRUE(testkit::ReadFile(TempOut("FOO.BIN")) == one) << "not the bytes posted";
  EXPECT_EQ(Console(), "Running external decoder 'uudecode'...\r\n\r\n");

  const std::string three = Data(30000, 4);
  int n = 0;
  // The first form hands uudeview the merged file, the second the section files themselves,
  // expanded from the wildcard.
  for (const char* alt : {"%M -i -o", "-i -o %A*.UUE"}) {
    SCOPED_TRACE(alt);
    // A fresh base and an emptied TEMP_PATH for each round keep the first round's output from
    // passing as the second's.
    UseBase("three" + std::to_string(n++));
    fs::remove_all(Settings.TempPath);
    fs::create_directories(Settings.TempPath);
    // The alternative's parameters are read last: they decide the merge.
    testkit::WriteFile(dir_ / "VELDRIM.CFG", "DECODERPARAMS -o %F %S\r\nALTDECODERPARAMS " +
                                                 std::string(alt) + "\r\n");
    CreateConfigLists();
    ReadConfig(dir_ / "VELDRIM.CFG");
    EXPECT_EQ(Settings.MergeFirst != 0, alt[1] == 'M');
    decoders_.Alt = Tool("uudeview");
    index = Post("FOO.BIN", three, 3);
    NewLog();
    r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Size, 30000);
    // Exit belongs to the last decoder started, so uudeview's 0 replaces uudecode's 2, which is
    // found in the log alone.
    EXPECT_EQ(r.Exit.ExitCode, 0);
    EXPECT_TRUE(testkit::ReadFile(TempOut("foo.bin")) == three) << "not the bytes posted";
    // uudeview wrote under the begin line's name; uudecode's partial
    // FOO.BIN and the merged file are gone.
    EXPECT_EQ(TempFiles(), Lines{"foo.bin"});
    const std::string console = Console();
    // Of the three line ends after 'uudecode'... the first closes the message, the second is
    // written before the child starts, and the third opens the warning.
    EXPECT_NE(console.find("Running external decoder 'uudecode'...\r\n\r\n\r\n"
                           "Standard decoder error - running alternative decoder...\r\n\n"
                           "Running external decoder 'uudeview'...\r\n"),
              std::string::npos)
        << console;
    EXPECT_NE(NewLog().find("! 13:04:05  External 'uudecode', ErrorLevel: 2\r\n"),
              std::string::npos);
    DisposeConfigLists();
  }
}

// The scan's marker line leaves uudeview only the file's own code.
TEST_F(ExternalDecoderTest, ForeignBlockDroppedForUudeview) {
  const std::string own = Data(4000, 5);
  std::unique_ptr<TIndexRecord> index =
      Post("FOO.BIN", own, 1, "",
           "\rsection 1 of file other.zip\r" + [&] {
             std::string text;
             for (const std::string& line : UuEncode(Data(3000, 6), "other.zip")) text += line + "\r";
             return text;
           }() + "sum -r/size 1/3000 entire input file\r");
  // The scan has to come before the decoding: it rewrites the section file that %S then names.
  PrepareSections(UuePath("0000_1.UUE"), *index, choices_);
  EXPECT_NE(ReadUue("0000_1.UUE").find("\r\n[Unexpected uu-code of OTHER.ZIP skipped]\r\n"),
            std::string::npos);
  decoders_.Decoder = Tool("uudeview");
  Settings.DecoderParams = "-i -o %S";
  TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
  EXPECT_TRUE(r.Ok);
  // No other.zip here means uudeview found no second file to decode.
  EXPECT_EQ(TempFiles(), Lines{"foo.bin"});
  EXPECT_TRUE(testkit::ReadFile(TempOut("foo.bin")) == own) << "not the bytes posted";
}

// How runs fail: an error level (the alternative runs, a stale file never
// passes as output), a decoder gone since start-up, a signal; and what
// runs nothing: a missing section, a merge that can't be written.
TEST_F(ExternalDecoderTest, Failures) {
  // The blocks below share this index and the decoder paths. The one that deletes a section comes
  // last, as the others need all three.
  std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(10000), 3);
  Settings.DecoderParams = "%S";
  Settings.AltDecoderParams = "-x %S";
  {
    SCOPED_TRACE("error level 3");
    decoders_.Decoder = Recorder("dec");
    decoders_.Alt = Recorder("alt");
    setenv("RECORD_ARGS_EXIT", "3", 1);
    // The stale file's lower case differs from the FOO.BIN asked for, so its removal must ignore
    // case. The recorder writes no output, hence the Size of -1 below.
    testkit::WriteFile(TempOut("foo.bin"), "stale");
    NewLog();
    TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.DecoderRan);
    EXPECT_EQ(r.Size, -1);
    EXPECT_EQ(r.Exit.ExitCode, 3);
    EXPECT_EQ(Runs(), (std::vector<Lines>{{UuePath("0000_1.UUE")}, {"-x", UuePath("0000_1.UUE")}}));
    const std::string log = NewLog();
    EXPECT_NE(log.find("! 13:04:05  External 'dec', ErrorLevel: 3\r\n"), std::string::npos);
    EXPECT_NE(log.find("! 13:04:05  External 'alt', ErrorLevel: 3\r\n"), std::string::npos);
    EXPECT_NE(Console().find("Standard decoder error - running alternative decoder..."),
              std::string::npos);
    EXPECT_EQ(TempFiles(), Lines{});
    unsetenv("RECORD_ARGS_EXIT");
    // Without an alternative, the blocks that follow start at most one decoder each.
    decoders_.Alt.clear();
  }
  {
    SCOPED_TRACE("exit 0 without output");
    // Status 0 is not enough: Ok also needs a non-empty output file.
    TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Exit.ExitCode, 0);
    EXPECT_EQ(Runs().size(), 1u);
  }
  {
    SCOPED_TRACE("decoder removed after start-up");
    fs::remove(decoders_.Decoder);
    NewLog();
    const TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_FALSE(r.Ok);
    // DOS error 2 is "file not found": the program could not be started, so there is no error
    // level to go by.
    EXPECT_EQ(r.Exit.DosError, 2);
    EXPECT_NE(NewLog().find("! 13:04:05  Exec error #2\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("killed by a signal");
    // The script runs in TEMP_PATH, so its partial FOO.BIN lands exactly where output is expected
    // and has a size above 0. Only the non-zero exit status keeps it from counting as decoded.
    decoders_.Decoder = Script("killed", "echo partial > FOO.BIN; kill -KILL $$");
    NewLog();
    const TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Exit.ExitCode, 0);
    EXPECT_NE(NewLog().find("External 'killed', ErrorLevel: "), std::string::npos);
  }
  // The recorder was deleted above, so it is installed again.
  decoders_.Decoder = Recorder("dec");
  Settings.MergeFirst = 1;
  {
    SCOPED_TRACE("merge can't be written");
    // The first write from here on is the merge's. The count goes back to 0 right after the call,
    // which turns the failure off for later blocks.
    env_.FailNth(platform::FaultOp::kWrite, 1);
    TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    env_.FailNth(platform::FaultOp::kWrite, 0);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.DecoderRan);
    EXPECT_EQ(Runs().size(), 0u);
    EXPECT_FALSE(testkit::Exists(MergedSectionsPath()));
  }
  {
    SCOPED_TRACE("missing section");
    fs::remove(UuePath("0000_3.UUE"));
    NewLog();
    TExternalDecodeResult r = DecodeWithExternal(decoders_, *index, TempOut("FOO.BIN"), dest_);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.DecoderRan);
    EXPECT_EQ(Runs().size(), 0u);
    EXPECT_NE(NewLog().find("! 13:04:05  Section not exist: " + UuePath("0000_3.UUE")),
              std::string::npos);
    // Merging is still switched on, but the section check comes first, so no merged file was
    // begun.
    EXPECT_FALSE(testkit::Exists(MergedSectionsPath()));
  }
}

TEST_F(ExternalDecoderTest, FileSizeAndTime) {
  testkit::WriteFile(dest_ + "FOO.ZIP", "12345");
  fs::create_directory(dest_ + "DIR");
  EXPECT_EQ(FileSizeOf(dest_ + "FOO.ZIP"), 5);
  // Names are matched in any case, as on DOS.
  EXPECT_EQ(FileSizeOf(dest_ + "foo.zip"), 5);
  EXPECT_EQ(FileSizeOf(dest_ + "F*.ZIP"), -1);  // a name, never a wildcard
  EXPECT_EQ(FileSizeOf(dest_ + "DIR"), -1);
  EXPECT_EQ(FileSizeOf(dest_ + "NONE.ZIP"), -1);

  platform::DateTime when;
  // DOS time counts seconds in steps of two: 12 is stored as 6 and reads back as 12, while an odd
  // second would not survive the comparison.
  when.year = 1997, when.month = 5, when.day = 17, when.hour = 20, when.minute = 30,
  when.second = 12;
  const uint32_t packed = platform::PackDosTime(when);
  // The log line about the time is written only under full logging.
  Settings.Logging = 2;
  NewLog();
  CorrectFileTime(dest_ + "FOO.ZIP", packed);
  EXPECT_EQ(Console(), "Correcting file time...Ok\r\n");
  EXPECT_NE(NewLog().find("  13:04:05  Correcting file time...\r\n"), std::string::npos);
  uint32_t got = 0;
  ASSERT_EQ(platform::GetEnv()->GetFileTime(dest_ + "FOO.ZIP", &got), platform::kDosOk);
  EXPECT_EQ(got, packed);

  // A file that can't be opened keeps its time; "Ok" all the same.
  testkit::WriteFile(dest_ + "RO.ZIP", "x");
  // Read-only makes the open for writing fail, and the time is set only after that open succeeds.
  ASSERT_EQ(platform::GetEnv()->SetAttr(dest_ + "RO.ZIP", platform::kAttrReadOnly), 0);
  uint32_t before = 0;
  platform::GetEnv()->GetFileTime(dest_ + "RO.ZIP", &before);
  CorrectFileTime(dest_ + "RO.ZIP", packed);
  EXPECT_EQ(Console(), "Correcting file time...Ok\r\n");
  platform::GetEnv()->GetFileTime(dest_ + "RO.ZIP", &got);
  EXPECT_EQ(got, before);
  CorrectFileTime(dest_ + "NONE.ZIP", packed);
  EXPECT_EQ(Console(), "Correcting file time...Ok\r\n");
}

}  // namespace
