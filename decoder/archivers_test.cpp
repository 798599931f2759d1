/*
 * Exercises the list reader, the template expansion and the archive calls on files in a test
 * directory, with host archivers such as zip and arj or with `true`, `false` and small shell
 * scripts in their place. A test usually reads a COMPRESS.LST into table_ first, because the calls
 * under test take their programs and templates from that table. It then lays out files, makes the
 * call and compares the result, the console text and the files left behind. Console text is
 * collected between calls to TakeOut, so output from the preparation has to be taken before an
 * exact comparison.
 */
#include "decoder/archivers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/program.h"
#include "decoder/decoder_test_env.h"
#include "tests/testkit/archive_builder.h"

namespace {

namespace fs = std::filesystem;

// Two parent_path steps lead from this source file in decoder/ up to the directory that holds
// examples/, so the list is found relative to the source and not to the test's directory.
const std::string kExampleList =
    (fs::path(__FILE__).parent_path().parent_path() / "examples/COMPRESS.LST").string();

// Common ground for the tests: helpers that load a list into table_, run host tools, list a zip
// and make scripts. The directory out/ takes archives that must lie apart from temp/, whose
// contents some tests compare exactly.
class ArchiversTest : public DecoderTestBase {
 protected:
  void SetUp() override {
    DecoderTestBase::SetUp();
    fs::create_directories(Path("out"));
  }
  void TearDown() override {
    table_ = TArchiverTable{};
    DecoderTestBase::TearDown();
  }
  // Reads a COMPRESS.LST with this text.
  void ReadList(const std::string& text) {
    // The order matters: ReadCompressList opens whatever Settings.CompressFile names at that
    // moment. When the list is bad it throws before the assignment, so table_ keeps its former
    // contents.
    Write("COMPRESS.LST", text);
    Settings.CompressFile = Path("COMPRESS.LST");
    table_ = ReadCompressList();
  }
  void ReadExampleList() {
    Settings.CompressFile = kExampleList;
    table_ = ReadCompressList();
    // Drops the "Compress config" and "is now default" messages, which would otherwise stand in
    // front of the text a test compares exactly.
    TakeOut();
  }
  // Runs a host tool in dir_/cwd; false (and the test fails) when it fails.
  bool Tool(const std::string& cwd, const std::string& program,
            const std::vector<std::string>& args) {
    fs::create_directories(Path(cwd));
    testkit::ProcResult r = testkit::RunProcess(program, args, {}, Path(cwd));
    // This check does not stop the test, and the callers here ignore the returned value, so after
    // a failed tool the later checks fail as well; the tool's output in this message tells the
    // cause.
    EXPECT_EQ(r.exitCode, 0) << program << ": " << r.out;
    return r.exitCode == 0;
  }
  // The member names unzip lists.
  std::string ZipListing(const std::string& name) {
    // -Z1 prints one bare member name per line in the archive's own order, so a comparison with
    // this text also checks the order in which members were added.
    return testkit::RunProcess("unzip", {"-Z1", Path(name)}).out;
  }
  // Makes an executable shell script and returns its path, which tests paste into a list as the
  // program word. List words end at blanks, so the path must hold none.
  std::string Script(const std::string& name, const std::string& body) {
    Write(name, "#!/bin/sh\n" + body);
    chmod(Path(name).c_str(), 0755);
    return Path(name);
  }
  TArchiverTable table_;  // what the test read
};

// ---- COMPRESS.LST ---------------------------------------------------------

TEST_F(ArchiversTest, ExampleListNamesDebiansArchivers) {
  // A program missing from PATH is fatal while the list is read, so reading the whole example
  // needs the archivers of each block, though this test runs none of them.
  REQUIRE_PEERS("unzip", "zip", "arj", "7z", "lha", "unrar-free");
  Settings.CompressFile = kExampleList;
  table_ = ReadCompressList();
  EXPECT_EQ(TakeOut(),
            "Compress config: " + kExampleList + "...\r\nArchiver 'ZIP' is now default\r\n");
  ASSERT_EQ(table_.Archivers.size(), 5u);
  EXPECT_EQ(table_.DefaultIndex, 0);
  EXPECT_FALSE(table_.RepackerDefined);
  const char* exts[] = {"ZIP", "ARJ", "7Z", "LZH", "RAR"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(table_.Archivers[i].Ext, exts[i]);
  EXPECT_EQ(table_.Archivers[0].UnpackProgram, "/usr/bin/unzip");
  EXPECT_EQ(table_.Archivers[0].UnpackArgs, "-o -j -C -qq %S %Z -d %D");
  EXPECT_EQ(table_.Archivers[0].PackArgs, "-j -q %S %D");
  // The LZH block spells the member name out in lower case instead of using %Z, and %D sits inside
  // a word, so the directory becomes part of that one argument.
  EXPECT_EQ(table_.Archivers[3].UnpackArgs, "xfqw=%D %S file_id.diz");
  // `false` fails and touches nothing, so adding a descriptor to a RAR ends as an update error
  // with the archive unchanged. Only the file name is compared because the directory depends on
  // the host.
  EXPECT_EQ(fs::path(table_.Archivers[4].PackProgram).filename(), "false");
}

TEST_F(ArchiversTest, ListSyntax) {
  // The %OS2% line must be skipped whole, since %DOS% is the only prefix that is taken off; if it
  // were read, `nowhere` would replace `true` as the unpacker. The tab after "archiver" counts as
  // a blank, and keywords match in either case.
  ReadList(
      "; comment\r\n"
      "\r\n"
      "pack outside a block is ignored\r\n"
      "archiver\tzip   default\r\n"
      "  %dos%  unpack  true,ignored  -x   %S\t%Z \r\n"
      "%OS2% UNPACK nowhere %S\r\n"
      "Pack TRUE.EXE -a %S %D\r\n"
      "End\r\n"
      "ARCHIVER ZIPPER\r\n"
      "UNPACK false %S\r\n"
      "PACK false %S\r\n"
      "END\r\n");
  // An ASSERT, because the lines below index both entries and must not run on a shorter table.
  ASSERT_EQ(table_.Archivers.size(), 2u);
  EXPECT_EQ(table_.DefaultIndex, 0);
  const TArchiver& a = table_.Archivers[0];
  EXPECT_EQ(fs::path(a.UnpackProgram).filename(), "true");  // the comma ends the program
  EXPECT_EQ(a.UnpackArgs, "-x %S %Z");
  EXPECT_EQ(fs::path(a.PackProgram).filename(), "true");  // .EXE dropped on the look-up
  EXPECT_EQ(a.PackArgs, "-a %S %D");
  // ZIPPER thus becomes a second ZIP block. Duplicates are not refused: both stay in the table,
  // and the look-up below decides between them by file order.
  EXPECT_EQ(table_.Archivers[1].Ext, "ZIP");  // cut to three characters

  std::string program, args;
  FindArchiverCommands(table_, "FOO", "zip", program, args, true);  // the first ZIP block wins
  EXPECT_EQ(args, "-a %S %D");
  // program and args still hold the answer of the call before. An extension of more than three
  // characters returns early, but only after both strings are cleared, so the old answer must not
  // show through.
  FindArchiverCommands(table_, "FOO", "ZIPX", program, args, false);
  EXPECT_EQ(program, "");
  EXPECT_EQ(args, "");
  EXPECT_TRUE(IsKnownArchiveExt(table_, "zip"));
  EXPECT_FALSE(IsKnownArchiveExt(table_, "ARJ"));
}

TEST_F(ArchiversTest, EveryListErrorIsFatal) {
  // The two commands a block needs before END. A case adds its own ARCHIVER line and, where the
  // error is to arise on closing, the END.
  const std::string zipBlock = "UNPACK true %S\nPACK true %S\n";
  // An empty template is reported at its own line, so those cases need no END, while programs are
  // looked up only when the block closes. The REPACK rule is also checked at that point: with ARJ
  // closing first, DefaultIndex is still -1 against an index of 0, so a DEFAULT block further down
  // comes too late.
  struct Case {
    std::string list, message;
  } cases[] = {
      {"ARCHIVER ZIP\n" + zipBlock + "ARCHIVER ARJ\n", "Previous block is not closed: ZIP"},
      {"ARCHIVER ZIP\nUNPACK true\n", "empty command line for unpacker"},
      {"ARCHIVER ZIP\nPACK true   \n", "empty command line for packer"},
      {"ARCHIVER ZIP DEFAULT\nREPACK true\n", "empty command line for repacker"},
      {"ARCHIVER ZIP\nUNPACK true %S\nPACK no-such-packer %S\nEND\n",
       "Packer not found: no-such-packer"},
      {"ARCHIVER ZIP\nUNPACK PKUNZIP.EXE %S\nPACK true %S\nEND\n",
       "Unpacker not found: PKUNZIP.EXE"},
      {"ARCHIVER ZIP DEFAULT\n" + zipBlock + "REPACK no-such-repacker %D\nEND\n",
       "Repacker not found: no-such-repacker"},
      {"ARCHIVER ZIP DEFAULT\n" + zipBlock + "REPACK true %D\nEND\nARCHIVER ARJ DEFAULT\n" +
           zipBlock + "REPACK false %D\nEND\n",
       "Repacker already defined: false"},
      {"ARCHIVER ARJ\n" + zipBlock + "REPACK true %D\nEND\n",
       "REPACK keyword must be in default section!"},
      {"ARCHIVER ARJ\n" + zipBlock + "REPACK true %D\nEND\nARCHIVER ZIP DEFAULT\n" + zipBlock +
           "END\n",
       "REPACK keyword must be in default section!"},
      {"ARCHIVER ZIP\n" + zipBlock + "UNPACKER true %S\nEND\n",
       "Unknown parameter: UNPACKER at block 'ZIP'"},
      {"ARCHIVER ZIP\n" + zipBlock, "\"End\" expected for block ZIP"},
  };
  for (const Case& c : cases) {
    table_ = TArchiverTable{};
    TakeOut();
    EXPECT_THROW(ReadList(c.list), FatalExit) << c.message;
    // A search and not an equality, because the "Compress config" line, and for some cases the
    // default message, come before the error.
    EXPECT_NE(TakeOut().find("! Error: " + c.message + "\r\n"), std::string::npos) << c.message;
  }
  Settings.CompressFile = Path("MISSING.LST");
  // Called directly, since ReadList would create the file that has to be missing.
  EXPECT_THROW(ReadCompressList(), FatalExit);
  EXPECT_NE(TakeOut().find("! Error: Not found: " + Path("MISSING.LST")), std::string::npos);

  // DIZINFO off: the list is not read at all.
  Settings.DizInfo = 0;
  // Settings.CompressFile still names the missing list, so returning an empty table without a
  // throw shows that the file was not even opened.
  table_ = ReadCompressList();
  EXPECT_TRUE(table_.Archivers.empty());
}

TEST_F(ArchiversTest, TemplatesBecomeArgumentsBeforeMacrosAreExpanded) {
  // The name holds blanks, quotes and shell characters. Since the template is split before %S is
  // filled in, none of them may break the argument or be altered.
  const std::string archive = Path("a$(touch X)&'b' !.zip");
  const std::string temp = env_.HostPath(Settings.TempPath);
  // In `100%% %x%Q %S` the middle word expands to nothing and is left out, so three words give two
  // arguments. The quotes in `"%S %Z"` make one word, so archive and FILE_ID.DIZ share an argument
  // with a blank between them. `-i%D!` is repeated whole for each file, prefix and suffix
  // included.
  struct Case {
    std::string templ;
    std::vector<std::string> dirOrFiles;
    std::vector<std::string> args;
  } cases[] = {
      {"-o -j -C -qq %S %Z -d %D",
       {Settings.TempPath},
       {"-o", "-j", "-C", "-qq", archive, "FILE_ID.DIZ", "-d", temp}},
      {"e -y -ssc- -o%d %s %z",
       {Settings.TempPath},
       {"e", "-y", "-ssc-", "-o" + temp, archive, "FILE_ID.DIZ"}},
      {"100%% %x%Q %S", {}, {"100%", archive}},  // unknown macros go with their letter
      {"\"%S %Z\" -x%", {}, {archive + " FILE_ID.DIZ", "-x"}},
      {"-j -q %S %D",
       {Path("README.TXT"), Path("temp/README.UD")},
       {"-j", "-q", archive, Path("README.TXT"), Path("temp/README.UD")}},
      {"-i%D!", {Path("a b"), Path("c")}, {"-i" + Path("a b") + "!", "-i" + Path("c") + "!"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildArchiverCommand(c.templ, archive, c.dirOrFiles), c.args) << c.templ;

  // REPACK is accepted only in a DEFAULT block. Its template words are -r, %S%Z, %D and %%: the
  // second expands to nothing and disappears, the last becomes a single '%', which leaves three
  // arguments.
  ReadList("ARCHIVER ZIP DEFAULT\nUNPACK true %S\nPACK true %S\nREPACK true -r %S%Z %D %%\nEND\n");
  EXPECT_EQ(BuildRepackCommand(table_, archive), (std::vector<std::string>{"-r", archive, "%"}));
}

// ---- FILE_ID.DIZ ----------------------------------------------------------

// One archive type: the name of the archive, the peers it needs (its
// unpacker, and the packer that builds it when we don't), the block of the
// example list it uses.
struct DizArchive {
  const char* name;
  std::vector<std::string> peers;
  const char* block;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DizArchive; failures then show the archive's name instead of the raw bytes of the struct.
void PrintTo(const DizArchive& a, std::ostream* os) { *os << a.name; }

// Runs one test body for each archive type, so a host lacking one archiver affects that type
// alone.
class FileIdDizTest : public ArchiversTest, public ::testing::WithParamInterface<DizArchive> {
 protected:
  // Only this type's block of the example list: the others' archivers
  // needn't be there.
  void ReadExampleBlock(const std::string& ext) {
    std::string block, line;
    bool in = false;
    std::istringstream list(testkit::ReadFile(kExampleList));
    while (std::getline(list, line)) {
      // A prefix match, so a trailing DEFAULT is allowed. The flag is set before the line is
      // appended, which keeps the ARCHIVER line itself in the block. The end must be exactly
      // "END"; otherwise the copy runs on into the following blocks.
      if (line.starts_with("ARCHIVER " + ext)) in = true;
      if (in) block += line + "\n";
      if (in && line == "END") break;
    }
    // Leaves only this helper, not the calling test, which would go on with an empty table.
    ASSERT_FALSE(block.empty()) << ext;
    ReadList(block);
    TakeOut();
  }
};

TEST_P(FileIdDizTest, FileIdDizOutOfTheArchive) {
  const DizArchive& a = GetParam();
  REQUIRE_PEERS(a.peers);
  ReadExampleBlock(a.block);
  const std::string diz = "TOOLS 1.0\r\n\r\n\xB0\xB1 box \xB2\r\n" + std::string(300, 'x') + "\r\n";
  // The 300 x's come back as 255, with the rest dropped and not carried into another line. The
  // empty line stays an entry of its own, and the bytes above 0x7F pass unchanged.
  const TLineList lines = {"TOOLS 1.0", "", "\xB0\xB1 box \xB2", std::string(255, 'x')};
  const std::string name = a.name, archive = Path("out/" + name);
  Write("src/FILE_ID.DIZ", diz);
  // lower.zip packs this spelling, so the member must be found and read although %Z and the reader
  // both say FILE_ID.DIZ.
  Write("src/file_id.diz", diz);
  Write("src/README.TXT", "read me\r\n");
  const std::vector<testkit::ArchiveMember> members = {{"README.TXT", "read me\r\n"},
                                                       {"FILE_ID.DIZ", diz}};
  // Exactly one of these six conditions holds for each name in the suite. A new name needs its own
  // line here, or the test would look for an archive that was never made.
  if (name == "UPPER.ZIP") Tool("src", "zip", {"-q", archive, "FILE_ID.DIZ", "README.TXT"});
  if (name == "lower.zip") Tool("src", "zip", {"-q", archive, "file_id.diz"});
  if (name == "TOOLS.ARJ") Tool("src", "arj", {"a", "-y", "-e", archive, "FILE_ID.DIZ", "README.TXT"});
  if (name == "TOOLS.7Z") Tool("src", "7z", {"a", "-y", archive, "FILE_ID.DIZ", "README.TXT"});
  // LZH and RAR archives are built by the test kit, so these types need only their unpacker on the
  // host.
  if (name == "TOOLS.LZH") Write("out/" + name, testkit::BuildLzhArchive(members));
  if (name == "TOOLS.RAR") Write("out/" + name, testkit::BuildRarArchive(members));
  // A stale FILE_ID.DIZ, in another case, and a directory where the
  // unpacker extracts, both left by an earlier run: neither is taken.
  Write("temp/File_Id.Diz", "stale\r\n");
  Write("temp/FILE_ID.$$$/FILE_ID.DIZ", "stale\r\n");

  TLineList got;
  GetFileIdDiz(table_, archive, name, got);
  EXPECT_EQ(got, lines);
  EXPECT_EQ(TakeOut(), "Getting FILE_ID.DIZ information...Ok\r\n");
  // The extraction directory is gone with everything in it, while the stale file beside it was
  // neither read nor removed.
  EXPECT_EQ(testkit::ListDir(Path("temp")), std::vector<std::string>{"File_Id.Diz"});
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, FileIdDizTest,
    ::testing::Values(DizArchive{"UPPER.ZIP", {"zip", "unzip"}, "ZIP"},
                      DizArchive{"lower.zip", {"zip", "unzip"}, "ZIP"},
                      DizArchive{"TOOLS.ARJ", {"arj"}, "ARJ"},
                      DizArchive{"TOOLS.7Z", {"7z"}, "7Z"},
                      DizArchive{"TOOLS.LZH", {"lha"}, "LZH"},
                      DizArchive{"TOOLS.RAR", {"unrar-free"}, "RAR"}),
    [](const ::testing::TestParamInfo<DizArchive>& info) {
      std::string n = info.param.name;
      // googletest accepts only letters, digits and underscores in a test name, so UPPER.ZIP
      // becomes UPPER_ZIP.
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

TEST_F(ArchiversTest, NoFileIdDizAndNoLinkToASecret) {
  REQUIRE_PEERS("unzip", "zip");
  ReadExampleList();
  Write("src/README.TXT", "read me\r\n");
  Write("secret/PASSWORD", "the tic password\r\n");
  fs::create_symlink(Path("secret/PASSWORD"), Path("src/FILE_ID.DIZ"));
  Tool("src", "zip", {"-q", Path("out/PLAIN.ZIP"), "README.TXT"});
  // -y stores the link itself. Without it zip would follow the link and pack the password text as
  // a regular FILE_ID.DIZ, and the case would no longer test a link.
  Tool("src", "zip", {"-q", "-y", Path("out/EVIL.ZIP"), "FILE_ID.DIZ", "README.TXT"});

  for (const char* name : {"PLAIN.ZIP", "EVIL.ZIP"}) {
    // Lines are appended only after a successful read, so an entry already present must survive
    // alone.
    TLineList got = {"kept"};
    GetFileIdDiz(table_, Path(std::string("out/") + name), name, got);
    EXPECT_EQ(got, TLineList{"kept"}) << name;
    EXPECT_EQ(TakeOut(), "Getting FILE_ID.DIZ information...DiZ info not found.\r\n") << name;
    EXPECT_EQ(testkit::ListDir(Path("temp")), std::vector<std::string>{}) << name;
  }
  // Removing the extraction directory must delete the extracted link and not the file it points
  // to.
  EXPECT_EQ(Read("secret/PASSWORD"), "the tic password\r\n");

  // No archiver for the type: nothing is run and nothing said.
  TLineList got;
  GetFileIdDiz(table_, Path("src/README.TXT"), "README.TXT", got);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(TakeOut(), "");
}

TEST_F(ArchiversTest, AHostileNameIsOneArgumentAndNeverACommand) {
  REQUIRE_PEERS("unzip", "zip");
  ReadExampleList();
  // If a shell ever interpreted this name, `touch X` would leave a file X behind, which the loop
  // at the end looks for.
  const std::string name = "a$(touch X)&'b'!.zip";
  Write("src/FILE_ID.DIZ", "safe\r\n");
  Tool("src", "zip", {"-q", Path("out/" + name), "FILE_ID.DIZ"});
  std::string cwd = env_.CurrentDir();
  // A stray X would land in the current directory, so that is set to out/, one of the directories
  // searched below.
  ASSERT_EQ(env_.ChangeDir(Path("out")), 0);
  TLineList got;
  GetFileIdDiz(table_, Path("out/" + name), name, got);
  env_.ChangeDir(cwd);
  EXPECT_EQ(got, TLineList{"safe"});
  for (const char* dir : {"", "out", "temp", "src"})
    EXPECT_FALSE(testkit::Exists(Path(std::string(dir) + "/X"))) << dir;
}

// ---- the descriptor into archives ------------------------------------------

TEST_F(ArchiversTest, DescriptorIntoArchivesAndPlainFilesIntoNewOnes) {
  REQUIRE_PEERS("unzip", "zip", "arj");
  ReadExampleList();
  Write("src/README.TXT", "read me\r\n");
  Write("src/OTHER.TXT", "other\r\n");
  // Two cases aim the descriptor's copy at a file that exists: "*.ZIP" turns TOOLS.ZIP into its
  // own name, and "*.TXT" does the same to NOTES.TXT. The copy refuses to replace a file, so the
  // packer is not started and the error text for an update or a new archive follows.
  struct Case {
    std::string file;  // in temp/, made by a packer of src/README.TXT, or plain
    TArchiveChoice choice;
    std::string result;   // in temp/
    std::string listing;  // of the resulting zip, empty: not a zip
    std::string out;
  } cases[] = {
      {"TOOLS.ZIP",
       {},
       "TOOLS.ZIP",
       "README.TXT\nTOOLS.UD\n",
       "Adding descriptor to archive (ZIP)...Ok\r\n"},
      {"NOTES.TXT",
       {},
       "NOTES.ZIP",
       "NOTES.TXT\nNOTES.UD\n",
       "Creating new archive (ZIP)...Ok\r\n"},
      {"TOOLS.ARJ",
       {"ZIP", true, ""},
       "TOOLS.ZIP",
       "TOOLS.ARJ\nTOOLS.UD\n",
       "Adding descriptor to archive (ZIP)...Ok\r\n"},  // $A+: an arj into a new zip
      {"TOOLS.ARJ",
       {"ZIP", false, ""},
       "TOOLS.ARJ",
       "",
       "Adding descriptor to archive (ARJ)...Ok\r\n"},  // without '+' the arj is kept
      {"TOOLS.ZIP",
       {"", false, "FILE_ID.DIZ"},
       "TOOLS.ZIP",
       "README.TXT\nFILE_ID.DIZ\n",
       "Adding descriptor to archive (ZIP)...Ok\r\n"},
      {"TOOLS.ZIP",
       {"", false, "*.ZIP"},
       "TOOLS.ZIP",
       "README.TXT\n",
       "Adding descriptor to archive (ZIP)...Error updating archive!\r\n"},
      {"NOTES.TXT",
       {"", false, "*.TXT"},
       "NOTES.TXT",
       "",
       "Creating new archive (ZIP)...Error creating archive!\r\n"},
  };
  for (const Case& c : cases) {
    // Several cases use the same names, so each starts with an empty temp/; a leftover TOOLS.ZIP
    // or descriptor would change the next listing.
    fs::remove_all(Path("temp"));
    fs::create_directories(Path("temp"));
    std::string file = Path("temp/" + c.file);
    std::string ext = fs::path(c.file).extension();
    if (ext == ".ZIP") Tool("src", "zip", {"-q", file, "README.TXT"});
    if (ext == ".ARJ") Tool("src", "arj", {"a", "-y", "-e", file, "README.TXT"});
    if (ext == ".TXT") Write("temp/" + c.file, "plain text\r\n");
    // Kept for the failing cases, where the file must come out byte for byte as it went in.
    const std::string before = testkit::ReadFile(file);
    std::string descriptor = Path("temp/" + fs::path(c.file).stem().string() + ".UD");
    Write("temp/" + fs::path(descriptor).filename().string(), "* Description\r\n");
    // A leftover zip at the new archive's name is not merged into it.
    if (c.result != c.file) Tool("src", "zip", {"-q", Path("temp/" + c.result), "OTHER.TXT"});

    std::string result = AddDescriptorToArchive(table_, file, descriptor, false, c.choice);
    SCOPED_TRACE(c.file + " " + c.choice.ArchiveType + " " + c.choice.DescriptorName);
    EXPECT_EQ(result, Path("temp/" + c.result));
    EXPECT_EQ(TakeOut(), c.out);
    if (!c.listing.empty()) {
      // A new archive lists the file before the descriptor, as the packer is given them in that
      // order. OTHER.TXT would appear here if the leftover zip had been added to instead of
      // erased.
      EXPECT_EQ(ZipListing("temp/" + c.result), c.listing);
    }
    // The result's name differs from the file's only when a new archive took its place, and only
    // then may the original be gone.
    bool made = c.result != c.file;
    EXPECT_EQ(testkit::Exists(file), !made);  // a packed plain file is erased
    if (c.out.find("Error") != std::string::npos) {
      EXPECT_EQ(testkit::ReadFile(file), before);
    }
    // The named copy of the descriptor goes; the descriptor stays for the queue file.
    EXPECT_FALSE(testkit::Exists(Path("temp/FILE_ID.DIZ")));
    EXPECT_TRUE(testkit::Exists(descriptor));
  }
  // Read once after the loop, because the log gathers the lines of the cases one after another.
  std::string log = LogText();
  EXPECT_NE(log.find("+ 13:04:05  ADD(ZIP): " + Path("temp/TOOLS.ZIP") + "\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("+ 13:04:05  CR&MOV(ZIP): " + Path("temp/NOTES.ZIP") + "\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("! 13:04:05  Error updating archive\r\n"), std::string::npos);
  EXPECT_NE(log.find("! 13:04:05  Error creating archive\r\n"), std::string::npos);
}

TEST_F(ArchiversTest, APackerThatFailsOrChangesNothingLeavesTheFile) {
  // Not a real zip, which does no harm because `true` never opens it. `true` exits with 0, yet the
  // update still counts as failed, since the checksum before and after is the same.
  Write("temp/TOOLS.ZIP", "not changed by true\r\n");
  Write("temp/NOTES.TXT", "plain\r\n");
  Write("temp/X.UD", "* Description\r\n");
  // $1 is %S, the new archive. The script leaves data in it and then exits with 1, so data alone
  // must not count as success and the partial file has to be erased.
  std::string partial = Script("partial.sh", "printf data > \"$1\"; exit 1\n");
  struct Case {
    std::string list, file, out;
  } cases[] = {
      {"ARCHIVER ZIP\nUNPACK true %S\nPACK true %S %D\nEND\n", "TOOLS.ZIP",
       "Adding descriptor to archive (ZIP)...Error updating archive!\r\n"},
      {"ARCHIVER LZH DEFAULT\nUNPACK true %S\nPACK false %S %D\nEND\n", "NOTES.TXT",
       "Creating new archive (LZH)...Error creating archive!\r\n"},
      {"ARCHIVER ZIP DEFAULT\nUNPACK true %S\nPACK " + partial + " %S %D\nEND\n", "NOTES.TXT",
       "Creating new archive (ZIP)...Error creating archive!\r\n"},
      {"ARCHIVER ZIP\nUNPACK true %S\nPACK true %S %D\nEND\n", "NOTES.TXT", ""},  // no default
  };
  // The files are written once and shared by the cases, which works only because each case must
  // leave them untouched. The last case has neither a TXT archiver nor a default, so the call
  // returns before it prints or runs anything.
  for (const Case& c : cases) {
    table_ = TArchiverTable{};
    ReadList(c.list);
    TakeOut();
    std::string before = Read("temp/" + c.file);
    EXPECT_EQ(
        AddDescriptorToArchive(table_, Path("temp/" + c.file), Path("temp/X.UD"), false, {}),
              Path("temp/" + c.file));
    EXPECT_EQ(TakeOut(), c.out) << c.list;
    EXPECT_EQ(Read("temp/" + c.file), before);
    EXPECT_FALSE(testkit::Exists(Path("temp/NOTES.ZIP")));  // the partial archive went
    EXPECT_FALSE(testkit::Exists(Path("temp/NOTES.LZH")));
  }
}

// ---- repack ----------------------------------------------------------------

TEST_F(ArchiversTest, RepackCountsOnlyAGoodResult) {
  REQUIRE_PEERS("unzip", "zip", "arj");
  Write("src/README.TXT", "read me\r\n");
  struct Case {
    // $1 is the archive from %D, and `${1%.*}.ZIP` turns TOOLS.ARJ into TOOLS.ZIP, the very name
    // RepackArchive looks for afterwards. The first script saves zip's exit code in r, because the
    // rm that follows would replace it.
    std::string script;
    bool ok;
  } cases[] = {
      {"d=$(mktemp -d) && arj e -y \"$1\" \"$d/\" >/dev/null && zip -j -q \"${1%.*}.ZIP\" \"$d\"/*;"
       " r=$?; rm -rf \"$d\"; exit $r\n",
       true},
      {"zip -j -q \"${1%.*}.ZIP\" \"$1\"; exit 3\n", false},  // a partial zip, then failure
      {": > \"${1%.*}.ZIP\"\n", false},                       // an empty result
  };
  for (const Case& c : cases) {
    table_ = TArchiverTable{};
    fs::remove_all(Path("temp"));
    fs::create_directories(Path("temp"));
    // The script lies outside temp/, which is emptied for each case, and must exist before the
    // list is read, since the look-up of the repacker is fatal when it fails.
    std::string repacker = Script("repack.sh", c.script);
    ReadList("ARCHIVER ZIP DEFAULT\nUNPACK true %S\nPACK true %S %D\nREPACK " + repacker +
             " %D\nEND\n");
    TakeOut();
    Tool("src", "arj", {"a", "-y", "-e", Path("temp/TOOLS.ARJ"), "README.TXT"});
    // Plain text under the target's name: it must be erased before the repacker starts, as zip
    // would refuse to add to a file that is not a zip.
    Write("temp/TOOLS.ZIP", "leftover\r\n");
    std::string path = Path("temp/TOOLS.ARJ");
    EXPECT_EQ(RepackArchive(table_, path), c.ok) << c.script;
    EXPECT_EQ(TakeOut(), "Repacking with '" + repacker + "'..." +
                             (c.ok ? "Ok\r\n" : "Error repacking archive!\r\n"));
    // path is changed only on success, so after a failure the caller still holds the name of the
    // archive that exists.
    EXPECT_EQ(path, Path(c.ok ? "temp/TOOLS.ZIP" : "temp/TOOLS.ARJ"));
    if (c.ok) {
      EXPECT_EQ(ZipListing("temp/TOOLS.ZIP"), "README.TXT\n");
    } else {
      EXPECT_FALSE(testkit::Exists(Path("temp/TOOLS.ZIP")));
    }
    // Once the repacked archive is there its source goes.
    EXPECT_EQ(testkit::Exists(Path("temp/TOOLS.ARJ")), !c.ok);
  }
  EXPECT_NE(LogText().find("+ 13:04:05  Running repacker: " + Path("repack.sh") + "\r\n"),
            std::string::npos);
}

}  // namespace
