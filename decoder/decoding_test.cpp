/*
 * Checks how a file's sections are prepared, decoded by the internal decoder and, at the end, how
 * files a posting replaces are erased. The tests put a posting into a message base with Post or
 * Store, call the function under test, then compare console text, log lines and files on disk.
 * Tests that loop over postings move to another base with UseBase, so section 1 is again
 * 0000_1.UUE and nothing from the previous case is counted. Settings and the faults armed in env_
 * outlast a single call, so cases set what they depend on and clear a fault before decoding again.
 */
#include "decoder/decoding.h"

#include <filesystem>

#include "common/crc32.h"
#include "common/program.h"
#include "decoder/decode_test_fixture.h"

namespace {

// Expected where neither the section text nor the chosen index fields yield a description.
constexpr const char* kDefaultLine = "Decoded by veldrim. No comments... ;)";
// Long enough to wrap at 40 columns: up to "that" it is 39 characters, and "goes" would make 44.
// With a zero counter set the first line must be shorter, so the break moves to before "that", at
// 34.
constexpr const char* kLongComment =
    "This is a rather long comment line that goes on past forty chars";

using Lines = std::vector<std::string>;

// Splits section file text at CR LF pairs. Text after the last pair is dropped, while two pairs in
// a row give an empty line, so blank lines survive the comparison.
Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// Ends each line with a bare carriage return, the form message text has before it is stored.
// SplitLines looks for CR LF and therefore can't undo this directly; it reads the stored file.
std::string Join(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The description and the REPLACES names over section 1 texts and the
// settings and choices that shape them.
TEST_F(DecodeTest, PrepareSectionsTable) {
  // The defaulted members let a row name just what differs from a plain posting with the Subj
  // field on. They are filled by position, so a member added in the middle shifts the values of
  // the rows below.
  struct Case {
    const char* what;
    std::string text;
    Lines description;
    Lines replaces = {};
    std::string zeroCounter = "";
    // Separates fields asked for explicitly from fields merely switched on: with no text and Subj
    // on, false expects the default line, while true expects the subject.
    bool fieldsGiven = false;
    std::vector<int> fields = {kFieldSubj};
    bool areaDirDest = false;
    bool commentFlag = false;
    bool emptyFields = false;   // the index has no area, names, subject or date
    std::string comment = "";   // replaces the index's comment when set
  } cases[] = {
      {"description block", "{$UUE_DESCR}\rFirst line\r  Second line\rCOMMENT inside\r{$END}\r",
       {"First line", "  Second line", "COMMENT inside"}},
      {"comment, no zero counter", std::string("COMMENT ") + kLongComment + "\r",
       {"This is a rather long comment line that", "goes on past forty chars"}},
      {"comment, zero counter of 4", std::string("comment ") + kLongComment + "\r",
       {"This is a rather long comment line", "that goes on past forty chars"},
       {}, "0001 "},
      {"comment, Subj off", std::string("COMMENT ") + kLongComment + "\r", {kDefaultLine}, {},
       "", false, {}},
      {"comment flag drops the block", "{$UUE_DESCR}\rFirst line\r{$END}\r", {kDefaultLine}, {},
       "", false, {kFieldSubj}, false, true},
      {"comment flag, fields given", "{$UUE_DESCR}\rFirst line\r{$END}\r", {"foo files"}, {}, "",
       true, {kFieldSubj}, false, true},
      {"no description, no fields", "", {kDefaultLine}},
      {"Subj field, cut at 40", "",
       {"A subject that is long enough to wrap at", "forty characters"}, {}, "", true,
       {kFieldSubj}, false, false, false, "A subject that is long enough to wrap at forty characters"},
      {"Area field", "", {"Area: FIDO.UUE"}, {}, "", true, {kFieldArea}},
      {"Area field, area directory", "", {kDefaultLine}, {}, "", true, {kFieldArea}, true},
      {"From field", "", {"Ann Smith"}, {}, "", true, {kFieldFrom}},
      {"To field", "", {"To:   All"}, {}, "", true, {kFieldTo}},
      {"Info field", "", {"1 sect., Msg date: 01 Jan 97  12:34:56"}, {}, "", true, {kFieldInfo}},
      {"every field, in order", "",
       {"foo files", "Area: FIDO.UUE", "Ann Smith", "To:   All",
        "1 sect., Msg date: 01 Jan 97  12:34:56"},
       {}, "", true, {kFieldFrom, kFieldTo, kFieldSubj, kFieldArea, kFieldInfo}},
      {"every field empty", "", {"Area:  ", " ", "To:    ", "1 sect., Msg date:  "}, {}, "", true,
       {kFieldFrom, kFieldTo, kFieldSubj, kFieldArea, kFieldInfo}, false, false, true},
      {"REPLACES names", "REPLACES *.*\r  replaces ../x\rREPLACES =A_VERY_LONG_FILE_NAME.ZIP\r",
       {kDefaultLine}, {"*.*", "x", "A_VERY_LONG_FILE_NAME.ZIP"}},
  };
  // These names match the REPLACES row, inside dest and one level above it. PrepareSections has to
  // collect the names without erasing anything, which the two checks after the loop prove.
  testkit::WriteFile(dest_ + "OLD.ZIP", "old");
  testkit::WriteFile(dest_ + "x", "x");
  testkit::WriteFile(dir_ / "x", "x");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBase("prep" + std::to_string(n++));
    Settings.ZeroCounter = c.zeroCounter;
    Settings.FieldsGiven = c.fieldsGiven;
    TFileChoices choices;
    // All flags are cleared first, so that a row with an empty field list really runs with none,
    // whatever TFileChoices starts with.
    for (uint8_t& f : choices.UseFields) f = 0;
    for (int f : c.fields) choices.UseFields[f] = 1;
    choices.AreaDirDest = c.areaDirDest;
    std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(100), 1, c.text);
    ASSERT_TRUE(index);
    index->CommentFlag = c.commentFlag;
    // The index is changed after posting, so the row tests what PrepareSections takes from the
    // record and not how the scanner filled it.
    if (!c.comment.empty()) index->Comment = c.comment;
    if (c.emptyFields) index->Area = index->MsgFrom = index->MsgTo = index->Comment =
        index->MsgDate = "";
    // No row contains code of another file, so the section file must come out byte for byte as it
    // went in.
    const std::string before = ReadUue("0000_1.UUE");
    TPreparedSections got = PrepareSections(UuePath("0000_1.UUE"), *index, choices);
    EXPECT_EQ(got.Description, c.description);
    EXPECT_EQ(got.Replaces, c.replaces);
    EXPECT_EQ(Console(), "Preparing to decode...Ok\r\n");
    EXPECT_EQ(ReadUue("0000_1.UUE"), before);
  }
  // An erasure during preparation would show here, even for the "*.*" row that matches everything
  // in dest.
  EXPECT_EQ(testkit::ListDir(dest_), (Lines{"OLD.ZIP", "x"}));
  EXPECT_TRUE(testkit::Exists(dir_ / "x"));
}

TEST_F(DecodeTest, PrepareSectionsWithoutBuffersIsFatal) {
  std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(100), 1);
  // Lowered after Post, so that the shortage is met by PrepareSections and not while the base is
  // being built.
  env_.SetFreeMemory(20000);
  EXPECT_THROW(PrepareSections(UuePath("0000_1.UUE"), *index, choices_), FatalExit);
  EXPECT_NE(LogText().find("Fatal: Memory allocation error!"), std::string::npos);
}

// Section 1 as the scan leaves it: uu-code of other files becomes a marker
// line, the file's own code always stays, and the file decodes.
TEST_F(DecodeTest, ForeignBlocksGolden) {
  const std::string own = Data(3000), other = Data(500, 7);
  const Lines ownCode = UuEncode(own, "foo.bin"), otherCode = UuEncode(other, "other.zip");
  // The header says foo.bar.zip but the index is kept as FOO_BAR.ZIP. The scan must see both as
  // one name, or it would cut out the file's own code as foreign.
  const Lines dottedCode = UuEncode(own, "foo.bar.zip");
  // Half the encoded lines, so the block has no end line. What closes it is the header of the
  // file's own section, which must be kept.
  const Lines otherHalf(otherCode.begin(), otherCode.begin() + otherCode.size() / 2);
  const Lines ownHeader = {"section 1 of file foo.bin  < uuencode 4.2 >", ""};
  const Lines tail = {"", "--- GoldED"};
  // The name is upper-cased in the marker although the posting spells it other.zip.
  const std::string marker = "[Unexpected uu-code of OTHER.ZIP skipped]";
  struct Case {
    const char* what;
    std::string name;
    Lines body;      // section 1's text
    // Equal to body in the rows where nothing foreign is found; the test later uses that equality
    // to tell whether a rewrite was due.
    Lines expected;  // its text in the base afterwards
  } cases[] = {
      {"foreign block after the file's code", "FOO.BIN",
       Concat({ownHeader, ownCode, {"", "section 1 of file other.zip  < uuencode 4.2 >"}, otherCode,
               {"sum -r/size 1234/700 entire input file"}, tail}),
       Concat({ownHeader, ownCode, {"", marker}, tail})},
      {"foreign block without its end before the file's header", "FOO.BIN",
       Concat({{" section 1 of 2 of file other.zip  < uuencode 4.2 >"}, otherHalf, ownHeader, ownCode, tail}),
       Concat({{"[Unexpected uu-code of OTHER.ZIP skipped]"}, ownHeader, ownCode, tail})},
      {"no header without 'of file'", "FOO.BIN",
       Concat({{"Section 2 is the manual."}, ownHeader, ownCode, tail}),
       Concat({{"Section 2 is the manual."}, ownHeader, ownCode, tail})},
      {"dotted name as the scanner takes it", "FOO_BAR.ZIP",
       Concat({{"section 1 of file foo.bar.zip  < uuencode 4.2 >", ""}, dottedCode, tail}),
       Concat({{"section 1 of file foo.bar.zip  < uuencode 4.2 >", ""}, dottedCode, tail})},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseBase("foreign" + std::to_string(n++));
    Store(c.name, 1, Join(c.body), true);
    std::unique_ptr<TIndexRecord> index = Index(c.name);
    ASSERT_TRUE(index);
    const Lines stored = SplitLines(ReadUue("0000_1.UUE"));
    // The first nine lines stand before the message text in the section file. They are taken from
    // the file before the scan, so the comparison below also proves that a rewrite leaves them
    // alone.
    const Lines header(stored.begin(), stored.begin() + 9);
    const TPreparedSections prepared = PrepareSections(UuePath("0000_1.UUE"), *index, choices_);
    // The added empty string stands for the blank line that closes the stored section.
    EXPECT_EQ(SplitLines(ReadUue("0000_1.UUE")), Concat({header, c.expected, {""}}));
    // Just the section and its index may remain: a temporary file left by the rewrite would make
    // this list longer.
    EXPECT_EQ(UueFiles(), (Lines{"0000_1.UUE", SetExtension(c.name, "j00")}));
    // The text the scan read goes to the decoder, unless the scan rewrote it.
    const TSectionText* known = prepared.FirstText ? &*prepared.FirstText : nullptr;
    // FirstText is a copy of the file as read, so it is stale after a rewrite and must then be
    // absent. Rows one and two rewrite and give null; rows three and four give the text.
    EXPECT_EQ(known != nullptr, c.expected == c.body);
    if (known) {
      EXPECT_EQ(known->Text, ReadUue("0000_1.UUE"));
      std::filesystem::remove(UuePath("0000_1.UUE"));  // the file is not read again
    }
    // With known null the decoder reads section 1 from disk, which is then the rewritten file.
    // Both ways must give the same bytes.
    ASSERT_TRUE(DecodeWithInternal(*index, TempOut(c.name), Settings.UuePath, known).Ok);
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not kilobytes of
    // binary data.
    EXPECT_TRUE(testkit::ReadFile(TempOut(c.name)) == own) << "not the bytes posted";
  }
}

// A rewrite that fails leaves the section file as it was and no temporary.
TEST_F(DecodeTest, ForeignBlockRewriteFailureKeepsSection) {
  const std::string own = Data(3000);
  const std::string text = "section 1 of file foo.bin\r\r" + Join(UuEncode(own, "foo.bin")) +
                           "\rsection 1 of file other.zip\r" + Join(UuEncode(Data(99), "o")) +
                           "sum -r/size 1/2 entire input file\r\r--- GoldED\r";
  // The four steps a rewrite goes through: creating the new file, writing it, syncing it and
  // putting it in place of the old one. A failure at any of them must leave the old section whole.
  for (platform::FaultOp op : {platform::FaultOp::kCreate, platform::FaultOp::kWrite,
                               platform::FaultOp::kSync, platform::FaultOp::kReplace}) {
    SCOPED_TRACE(static_cast<int>(op));
    UseBase("fault" + std::to_string(static_cast<int>(op)));
    Store("FOO.BIN", 1, text, true);
    std::unique_ptr<TIndexRecord> index = Index("FOO.BIN");
    const std::string before = ReadUue("0000_1.UUE");
    // Armed after Store, whose own file operations would otherwise use up the fault before the
    // rewrite begins.
    env_.FailNth(op, 1);
    PrepareSections(UuePath("0000_1.UUE"), *index, choices_);
    // Cleared before the decode, which creates and writes an output file of its own.
    env_.FailNth(op, 0);
    EXPECT_EQ(ReadUue("0000_1.UUE"), before);
    EXPECT_EQ(UueFiles(), (Lines{"0000_1.UUE", "FOO.j00"}));
    // No prepared text is passed, so the decoder reads the section that still holds the foreign
    // block and must pick out the right code by itself.
    ASSERT_TRUE(DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath).Ok);
    EXPECT_TRUE(testkit::ReadFile(TempOut("FOO.BIN")) == own) << "not the bytes posted";
  }
}

// Files of every size uuencode made, in one to five sections, decode
// byte-equal.
TEST_F(DecodeTest, InternalDecodesUuencodeOutput) {
  struct Case {
    size_t size;
    int sections;
  } cases[] = {{0, 1}, {1, 1}, {10000, 2}, {45000, 1}, {100000, 3}, {200000, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    UseBase("size" + std::to_string(c.size));
    const std::string data = Data(c.size, static_cast<unsigned>(c.size));
    std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", data, c.sections);
    ASSERT_TRUE(index);
    // Confirms that the posting was indexed in the intended number of sections; otherwise a
    // multi-section row could pass without crossing a section boundary.
    ASSERT_EQ(index->Sections.size(), static_cast<size_t>(c.sections));
    const TSectionDecode decoded = DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath);
    ASSERT_TRUE(decoded.Ok);
    EXPECT_TRUE(testkit::ReadFile(TempOut("FOO.BIN")) == data) << "not the bytes posted";
    EXPECT_EQ(decoded.Bytes, static_cast<int64_t>(c.size));
    EXPECT_EQ(decoded.Crc, Crc32(data.data(), data.size()));  // what the dupe check takes
    // Each step starts with a carriage return and overwrites the one before. For two sections the
    // text is [1/2], [2/2], then the report, with a line feed only at the very end.
    std::string progress;
    for (int i = 1; i <= c.sections; ++i)
      progress += "\rSection [" + std::to_string(i) + "/" + std::to_string(c.sections) + "]";
    EXPECT_EQ(Console(), progress + "\rInternal decoder reports: " + std::to_string(c.sections) +
                             " section(s) decoded Ok\r\n");
    // Removed so that the next size can't be compared with output left by this one.
    std::filesystem::remove(TempOut("FOO.BIN"));
  }
}

// Every failure says so, and leaves no output behind.
TEST_F(DecodeTest, InternalFailuresLeaveNoOutput) {
  // Expected when decoding itself fails. A missing section file is reported by its own message
  // instead.
  const std::string reported = "\rInternal decoder reports: ERROR!\r\n";
  {
    SCOPED_TRACE("missing section");
    std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(10000), 3);
    std::filesystem::remove(UuePath("0000_2.UUE"));
    // Takes the log lines written so far, so that the later call returns just those of the decode.
    NewLog();
    EXPECT_FALSE(DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath).Ok);
    // The decoder gets through section 1 before it finds section 2 gone, so the message follows
    // the [1/3] step directly. By then output may have been started, hence the check for
    // temporaries.
    EXPECT_EQ(Console(), "\rSection [1/3]File not found: " + UuePath("0000_2.UUE") + "\r\n");
    EXPECT_NE(NewLog().find("+ 13:04:05  File not found: " + UuePath("0000_2.UUE") + "\r\n"),
              std::string::npos);
    EXPECT_EQ(TempFiles(), Lines{});
  }
  {
    SCOPED_TRACE("wrong sum");
    UseBase("sum");
    std::unique_ptr<TIndexRecord> index =
        Post("FOO.BIN", Data(10000), 2, "", "sum -r/size 1/2 entire input file\r");
    EXPECT_FALSE(DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath).Ok);
    EXPECT_EQ(Console(), "\rSection [1/2]\rSection [2/2]" + reported);
    EXPECT_NE(NewLog().find("! 13:04:05  Internal decoder error!\r\n"), std::string::npos);
    EXPECT_EQ(TempFiles(), Lines{});
  }
  {
    SCOPED_TRACE("failing write");
    UseBase("write");
    std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(100000), 3);
    // Armed after Post, which has to write three sections successfully first.
    env_.FailNth(platform::FaultOp::kWrite, 1);
    EXPECT_FALSE(DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath).Ok);
    env_.FailNth(platform::FaultOp::kWrite, 0);
    // Searches for the report and does not compare the whole console, because how many sections
    // are shown before the write fails is not part of what is tested.
    EXPECT_NE(Console().find(reported), std::string::npos);
    EXPECT_NE(NewLog().find("Internal decoder error!"), std::string::npos);
    EXPECT_EQ(TempFiles(), Lines{});
  }
}

// A TempOut left as a link to another file is removed, not written through,
// and so is a leftover that differs only in case.
TEST_F(DecodeTest, InternalNeverFollowsALeftoverLink) {
  const std::string victim = dir_ / "victim";
  testkit::WriteFile(victim, "precious");
  // Opening the output path for writing would follow this link and overwrite the victim, so the
  // decoder has to remove the link itself before creating the file.
  std::filesystem::create_symlink(victim, TempOut("FOO.BIN"));
  testkit::WriteFile(TempOut("foo.bin"), "stale");
  std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(5000), 1);
  ASSERT_TRUE(DecodeWithInternal(*index, TempOut("FOO.BIN"), Settings.UuePath).Ok);
  EXPECT_EQ(testkit::ReadFile(victim), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(TempOut("FOO.BIN")));
  // A list of one name also proves that the stale foo.bin is gone; on a case-sensitive disk it
  // would otherwise stay beside the new file.
  EXPECT_EQ(TempFiles(), Lines{"FOO.BIN"});
  EXPECT_TRUE(testkit::ReadFile(TempOut("FOO.BIN")) == Data(5000)) << "not the bytes posted";
}

// Only a plain, existing, unprotected file of dest is erased.
TEST_F(DecodeTest, EraseReplacedFileTable) {
  // The rows share one directory and run in order, so a file erased by one row is missing for
  // those after it.
  struct Case {
    std::string name;
    std::string log;  // empty: no line
    bool erased;
    std::string onDisk = "";  // the name the log shows, when the disk spells it otherwise
  } cases[] = {
      {"OLD.ZIP", "Replaced: ", true},
      {"old2.zip", "Replaced: ", true, "OLD2.ZIP"},  // names are found ignoring case
      {"*.*", "Can't erase: ", false},
      {"OLD?.ZIP", "Can't erase: ", false},
      {"", "Can't erase: ", false},
      {"../outside", "Can't erase: ", false},
      {"FILES.BBS", "Can't erase: ", false},
      {"descript.ion", "Can't erase: ", false, "DESCRIPT.ION"},
      {"NEW.ZIP", "Can't erase: ", false},  // the file just placed
      {"SUBDIR", "Can't erase: ", false},
      {".hidden", "Can't erase: ", false},
      {"NONE.ZIP", "", false},
  };
  // OLD1.ZIP is there for the "OLD?.ZIP" row: by then OLD.ZIP and OLD2.ZIP are erased, and this
  // one would go if the wildcard were expanded. NONE.ZIP is left out on purpose of this list.
  for (const char* name : {"OLD.ZIP", "OLD2.ZIP", "OLD1.ZIP", "FILES.BBS", "DESCRIPT.ION",
                           "NEW.ZIP", ".hidden"})
    testkit::WriteFile(dest_ + name, name);
  std::filesystem::create_directory(dest_ + "SUBDIR");
  testkit::WriteFile(dir_ / "outside", "outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines before = testkit::ListDir(dest_);
    NewLog();
    // The last argument is the file just placed. A posting that claims to replace its own name
    // must not lose it.
    EraseReplacedFile(dest_, c.name, dest_ + "NEW.ZIP");
    EXPECT_EQ(Console(), "Replacing files: " + c.name + "\r\n");
    const std::string log = NewLog();
    // A file that isn't there is no error: the console still names it, but the log gets neither a
    // success nor a failure line.
    if (c.log.empty()) {
      EXPECT_EQ(log.find("erase"), std::string::npos) << log;
      EXPECT_EQ(log.find("Replaced"), std::string::npos) << log;
    } else {
      // The log shows the name found on disk: asking for old2.zip logs OLD2.ZIP.
      const std::string shown = c.onDisk.empty() ? c.name : c.onDisk;
      EXPECT_NE(log.find("+ 13:04:05  " + c.log + dest_ + shown + "\r\n"), std::string::npos)
          << log;
    }
    // Counting before and after catches a row that erases more than its one file.
    EXPECT_EQ(testkit::ListDir(dest_).size(), before.size() - (c.erased ? 1 : 0));
  }
  EXPECT_EQ(testkit::ListDir(dest_),
            (Lines{".hidden", "DESCRIPT.ION", "FILES.BBS", "NEW.ZIP", "OLD1.ZIP", "SUBDIR"}));
  EXPECT_TRUE(testkit::Exists(dir_ / "outside"));
}

}  // namespace
