/*
 * Checks which file names bad sections, groups, indexes and dupes get, and that a write with no
 * name left changes nothing. Each test fills writer_.CurSection and the text buffer, calls
 * WriteSection, then looks at the files, the console and the log. Counters carry over from one
 * write to the next, so the order of writes decides the expected names until UseBase resets the
 * writer.
 */
#include "base/section_names.h"

#include "base/section_test_fixture.h"
#include "platform/format.h"

namespace {

using SectionNamesTest = SectionWriterTest;

// Only fills the current section; the caller still has to call WriteSection. TextStart isn't set
// here, so SetSection must run first to put it back to 0, where the text is copied.
void WriteBad(TSectionWriter& writer, const std::string& name,
              const std::string& text = "begin 644 x\r\x01KLUDGE\rM\r") {
  writer.CurSection.FileName = name;
  writer.CurSection.IsBad = true;
  writer.CurSection.SectionNo = 0;
  std::memcpy(writer.MsgTextBuffer(), text.data(), text.size());
  writer.CurSection.TextSize = static_cast<uint16_t>(text.size());
}

// Bad sections keep to BAD_PATH, whatever the begin line named; the
// bad-name counter is shared by the Unn and BAD_n names.
TEST_F(SectionNamesTest, BadSectionNames) {
  Settings.KeepKludges = 0;
  // The cases run in order on one counter, which moves only when the plain .UUE name can't be
  // used: FOO takes U00 and U01, so the empty name gets BAD_2; x, Y and EVIL leave it alone, and
  // A*B.ZIP gets BAD_3.
  const std::pair<const char*, const char*> cases[] = {
      {"FOO.ZIP", "FOO.UUE"},  {"FOO.ZIP", "FOO.U00"}, {"FOO.ZIP", "FOO.U01"},
      {"", "BAD_2.UUE"},       {"../../x", "x.UUE"},  {"..\\..\\Y.ARJ", "Y.UUE"},
      {"C:EVIL", "EVIL.UUE"},  {"A*B.ZIP", "BAD_3.UUE"}, {"..", "BAD_4.UUE"},
      {"\x01X.ZIP", "BAD_5.UUE"}, {".HIDDEN", "BAD_6.UUE"},
      // The form of the base's own section files is taken, as if it existed.
      {"0000_2.uue", "0000_2.U07"}, {"00aF_12.zip", "00aF_12.U08"}, {"0000_X.ZIP", "0000_X.UUE"},
  };
  for (const auto& [name, file] : cases) {
    SetSection("", 0, "");
    WriteBad(writer_, name);
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    EXPECT_TRUE(testkit::Exists(Settings.BadPath + file)) << testing::PrintToString(name);
  }
  EXPECT_EQ(testkit::ListDir(Settings.BadPath).size(), std::size(cases));
  EXPECT_TRUE(UueFiles().empty());  // no index for bad sections
  // From BAD_PATH, ../../x would lead to this top directory, so it must still hold just the log
  // and the base.
  EXPECT_EQ(testkit::ListDir(dir_.path()), (std::vector<std::string>{"VELDRIM.LOG", "base"}));

  std::string bad = testkit::ReadFile(Settings.BadPath + "FOO.UUE");
  EXPECT_NE(bad.find("* File: ???, Bad or nonstandard uu-code, Msg size 0k\r\n"), std::string::npos);
  EXPECT_NE(bad.find("\r\n\x01KLUDGE\r\n"), std::string::npos);  // kept whatever KEEPKLUDGES says

  // A new run starts the counter again.
  UseBase("second");
  SetSection("", 0, "");
  WriteBad(writer_, "");
  writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  EXPECT_TRUE(testkit::Exists(Settings.BadPath + "BAD_0.UUE"));
}

// Every counter that picks a free name stops at its last value: the section
// is skipped with an error and nothing is overwritten.
TEST_F(SectionNamesTest, NameCountersStop) {
  struct Case {
    const char* name;
    void (*prepare)(SectionNamesTest* t);
    const char* console;
  };
  const Case cases[] = {
      {"group", [](SectionNamesTest* t) {
         t->writer_.Names.GroupCounter = 0xFFFF;
         testkit::WriteFile(t->UuePath("FFFF_1.UUE"), "taken");
         t->SetSection("BAR.BIN", 1, "text\r\r");
       }, "No free group number, section skipped!\r\n"},
      {"index name", [](SectionNamesTest* t) {
         t->SetSection("BAR.BIN", 1, "text\r\r");
         // The indexes made below belong to another area, so none fits this section and a new name
         // is needed, with j00 to jff all in use.
         t->writer_.CurSection.Area = "OTHER";
         auto index = std::make_unique<TIndexRecord>("BAR.BIN", "", 1);
         index->Area = "ELSEWHERE";
         for (int i = 0; i < 256; ++i) {
           index->IndexName = platform::Format("BAR.j%02x", {i});
           t->writer_.WriteIndexFile(*index);
         }
       }, "No free index name for BAR.BIN, section skipped!\r\n"},
      {"dupe name", [](SectionNamesTest* t) {
         t->SetSection("BAR.BIN", 1, "text\r\r");
         // Makes 0000_1.UUE and its index, so the same section written again needs a dupe name.
         t->writer_.WriteSection(t->writer_.CurSection, t->writer_.MsgTextView());
         for (int i = 0; i < 256; ++i)
           testkit::WriteFile(t->UuePath(platform::Format("0000_1.D%02x", {i})), "taken");
       }, "No free dupe name for 0000_1.UUE, section skipped!\r\n"},
      {"bad name", [](SectionNamesTest* t) {
         testkit::WriteFile(Settings.BadPath + "BAR.UUE", "taken");
         for (int i = 0; i < 100; ++i)
           testkit::WriteFile(Settings.BadPath + platform::Format("BAR.U%02d", {i}), "taken");
         t->SetSection("", 0, "");
         WriteBad(t->writer_, "BAR.BIN");
       }, "No free bad file name for BAR.BIN, section skipped!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBase(c.name);
    Log = Log ? Log : new TLogFile(dir_ / "VELDRIM.LOG", "test");
    c.prepare(this);
    // Taken after prepare, which may itself write sections, so that just the failing write is
    // compared.
    const auto before = Snapshot();
    env_.out.clear();
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(env_.out.find(c.console), std::string::npos) << env_.out;
    std::string log = LogText();
    std::string logLine = std::string("! 13:04:05  ") + c.console;
    // The console text ends in an exclamation mark, CR and LF, so size - 3 is the mark; the log
    // has a full stop there.
    logLine.replace(logLine.size() - 3, 1, ".");
    EXPECT_NE(log.find(logLine), std::string::npos) << log;
  }
}

TEST_F(SectionNamesTest, IndexNamesAndChecksums) {
  for (int i = 0; i < 17; ++i) {
    SetSection("FOO.BIN", 1, "text\r\r");
    // The section number stays 1 while the sender's checksum changes, so no earlier index fits;
    // the 17th, number 16, is j10 in hexadecimal.
    writer_.CurSection.MsgFrom = "Sender " + std::to_string(i);  // a new index each time
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  }
  for (const char* name : {"FOO.j00", "FOO.j09", "FOO.j0A", "FOO.j0F", "FOO.j10"})
    EXPECT_TRUE(testkit::Exists(UuePath(name))) << name;
  EXPECT_EQ(LoadIndex("FOO.j0A")->IndexName, "FOO.j0A");
  EXPECT_EQ(FromChecksum(""), 65535);
  EXPECT_EQ(FromChecksum("Ann Smith"), static_cast<int32_t>(kAnnSum));
  // Bytes count as 0 to 255 and the result may go below zero: 65535 - 76500 = -10965.
  EXPECT_EQ(FromChecksum(std::string(300, '\xFF')), 65535 - 300 * 255);
}

}  // namespace
