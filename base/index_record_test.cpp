#include "base/index_record.h"

#include <gtest/gtest.h>

#include "base/index_golden.h"
#include "tests/testkit/testkit.h"

namespace {

using platform::BufStream;
using platform::OpenMode;

// A record whose every field holds a value of its own, so a field stored in
// the wrong place or the wrong width shows.
std::unique_ptr<TIndexRecord> SampleRecord() {
  auto r = std::make_unique<TIndexRecord>("FOO.ZIP", "FOO.j00", 0x0A);
  r->Area = "FIDO.UUE";
  r->MsgFrom = "Ann Smith";
  r->MsgTo = "All";
  r->Comment = "foo files";
  r->MsgDate = "01 Jan 97  12:34:56";
  r->ErrorNo = 1;
  r->TotalSections = 3;
  r->FileDate = 0x11223344;
  r->ErrorLevel = 5;
  r->TotalBytes = 12345;
  r->Frozen = 1;
  r->Reserved1 = 0x7E;
  r->CommentFlag = 2;
  r->Complete = 1;
  r->Reserved2 = 0x7F;
  r->FromZone = 2, r->FromNet = 5020, r->FromNode = 1042, r->FromPoint = -1;
  r->Dupe = 1;
  r->DupeMoved = 0;
  r->Reserved3[0] = 0x55, r->Reserved3[13] = 0x66;
  return r;
}

GoldenBytes SampleHead(uint32_t sections) {
  GoldenBytes g;
  g.B(0).B(0).B(0).B(0x14);
  g.S("FOO.ZIP").S("FIDO.UUE").S("FOO.j00").S("Ann Smith").S("All").S("01 Jan 97  12:34:56");
  g.S("foo files").L(sections);
  return g;
}

GoldenBytes& SampleStatus(GoldenBytes& g) {
  g.L(1).L(3).L(0x11223344).L(5).L(0x0A).L(12345);
  g.B(1).B(0x7E).B(2).B(1).B(0x7F);
  g.L(2).L(5020).L(1042).L(0xFFFFFFFF);
  g.B(1).B(0).B(0x55).Zeros(12).B(0x66);
  return g;
}

class IndexRecordTest : public ::testing::Test {
 protected:
  std::string Stored(const TIndexRecord& r) {
    {
      BufStream s(path_, OpenMode::kCreate);
      r.Store(s, cacheTail_);
      EXPECT_TRUE(s.Close());
    }
    return testkit::ReadFile(path_);
  }
  // Loads bytes from a file; also reports whether the load stayed inside it.
  std::unique_ptr<TIndexRecord> LoadBytes(const std::string& bytes, bool* readPastEnd = nullptr) {
    testkit::WriteFile(path_, bytes);
    BufStream s(path_, OpenMode::kRead);
    auto r = TIndexRecord::Load(s, cacheTail_);
    if (readPastEnd) *readPastEnd = s.Status() == platform::stReadError;
    return r;
  }

  testkit::TempDir dir_;
  std::string path_ = dir_ / "FOO.J00";
  bool cacheTail_ = false;  // the stream form Stored and LoadBytes use
};

// The stored forms of docs/uue-base.md, byte by byte.
struct GoldenCase {
  const char* name;
  bool cacheTail;
  std::unique_ptr<TIndexRecord> (*build)();
  std::string (*golden)();
};

const GoldenCase kGoldenCases[] = {
    {"no sections", false, [] { return SampleRecord(); },
     [] {
       GoldenBytes g = SampleHead(0);
       return SampleStatus(g).str();
     }},
    {"three sections", false,
     [] {
       auto r = SampleRecord();
       r->AddSection("000A_3.UUE", 3, true, 0x22334455, 65000, 300);
       r->AddSection("000A_1.UUE", 1, false, 0x22334456, 65001, 4000);
       r->AddSection("000A_2.UUE", 2, false, 0x22334457, 65002, 50000);
       r->TotalBytes = 12345;
       return r;
     },
     [] {
       GoldenBytes g = SampleHead(3);
       g.Section("000A_3.UUE", 3, 0x22334455, 65000, 300);
       g.Section("000A_1.UUE", 1, 0x22334456, 65001, 4000);
       g.Section("000A_2.UUE", 2, 0x22334457, 65002, 50000);
       return SampleStatus(g).str();
     }},
    {"a dupe", false,
     [] {
       auto r = SampleRecord();
       TSectionRecord* s = r->AddSection("000A_1.UUE", 1, false, 7, 8, 900);
       s->AddDupe("000A_1.D00", 1, false, 9, 10);
       r->AddSection("000A_2.UUE", 2, false, 11, 12, 13);
       r->TotalBytes = 12345;
       return r;
     },
     [] {
       GoldenBytes g = SampleHead(2);
       g.Section("000A_1.UUE", 1, 7, 8, 900, 1).Section("000A_1.D00", 1, 9, 10, 0);
       g.Section("000A_2.UUE", 2, 11, 12, 13);
       return SampleStatus(g).str();
     }},
    {"cache tail", true,
     [] {
       auto r = SampleRecord();
       const uint16_t time[6] = {1998, 3, 5, 13, 4, 58};
       std::copy(time, time + 6, r->CacheTime);
       r->CacheAge = 0x1234;
       return r;
     },
     [] {
       GoldenBytes g = SampleHead(0);
       SampleStatus(g).W(1998).W(3).W(5).W(13).W(4).W(58).W(0x1234);
       return g.str();
     }},
};

TEST_F(IndexRecordTest, StoresGoldenBytesAndRoundTrips) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    cacheTail_ = c.cacheTail;
    std::string bytes = Stored(*c.build());
    EXPECT_EQ(bytes, c.golden());
    auto loaded = LoadBytes(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Stored(*loaded), bytes);
  }
}

TEST_F(IndexRecordTest, NilAndLongStrings) {
  TIndexRecord r("", "", 0);
  r.Comment = std::string(300, 'c');
  r.AddSection(std::string(256, 's'), 1, false, 0, 0, 0);
  std::string bytes = Stored(r);
  // Six empty strings are single zero bytes; the long ones are cut to 255.
  EXPECT_EQ(bytes.substr(4, 6), std::string(6, '\0'));
  auto loaded = LoadBytes(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Comment, std::string(255, 'c'));
  EXPECT_EQ(loaded->Sections[0]->FileName, std::string(255, 's'));
  EXPECT_TRUE(loaded->MsgFrom.empty());
  EXPECT_TRUE(loaded->Sections[0]->Dupes.empty());
}

TEST_F(IndexRecordTest, RefusesWrongMarks) {
  GoldenBytes g = SampleHead(0);
  std::string good = SampleStatus(g).str();
  for (std::string mark : {std::string("\0\0\0\x15", 4), std::string("\x14\0\0\0", 4)}) {
    std::string bad = mark + good.substr(4);
    EXPECT_EQ(LoadBytes(bad), nullptr);
  }
}

// A record cut anywhere is refused, and refusing it never reads past the
// end of the file.
TEST_F(IndexRecordTest, RefusesEveryTruncation) {
  for (bool tail : {false, true}) {
    cacheTail_ = tail;
    std::string bytes = Stored(*kGoldenCases[2].build());
    for (size_t len = 0; len < bytes.size(); ++len) {
      SCOPED_TRACE(testing::Message() << "tail " << tail << " length " << len);
      bool pastEnd = true;
      EXPECT_EQ(LoadBytes(bytes.substr(0, len), &pastEnd), nullptr);
      EXPECT_FALSE(pastEnd);
    }
  }
}

TEST_F(IndexRecordTest, RefusesImpossibleCounts) {
  const uint32_t kHuge = 0x7FFFFFFF;
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto withSections = [](uint32_t count, auto&& body) {
    GoldenBytes g = SampleHead(count);
    body(g);
    return SampleStatus(g).str();
  };
  const Case cases[] = {
      {"section count", withSections(kHuge, [](GoldenBytes&) {})},
      {"section count one too many",
       withSections(2, [](GoldenBytes& g) { g.Section("A", 1, 0, 0, 0); })},
      {"dupe count", withSections(1, [&](GoldenBytes& g) { g.Section("A", 1, 0, 0, 0, kHuge); })},
      {"dupe under a dupe", withSections(1, [](GoldenBytes& g) {
         g.Section("A", 1, 0, 0, 0, 1).Section("B", 1, 0, 0, 0, 1).Section("C", 1, 0, 0, 0);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool pastEnd = true;
    EXPECT_EQ(LoadBytes(c.bytes, &pastEnd), nullptr);
    EXPECT_FALSE(pastEnd);
  }
  // A count of zero or less reads no records.
  auto r = LoadBytes(withSections(0xFFFFFFFF, [](GoldenBytes&) {}));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Sections.empty());
}

TEST_F(IndexRecordTest, IsComplete) {
  struct Case {
    std::vector<int> sections;
    int total;
    bool complete;
  };
  const Case cases[] = {
      {{1, 2, 3}, 3, true},
      {{3, 1, 2}, 3, true},
      {{1, 3, 3}, 3, false},     // as many records as sections, but 2 missing
      {{1, 2, 3, 3}, 3, false},  // more records than sections
      {{1, 2, 3}, 0, false},     // the last section hasn't arrived
      {{1, 2}, 3, false},
  };
  for (const Case& c : cases) {
    TIndexRecord r("F", "F.j00", 0);
    for (int no : c.sections) r.AddSection("x", static_cast<uint16_t>(no), false, 0, 0, 0);
    r.TotalSections = c.total;
    r.Complete = !c.complete;
    EXPECT_EQ(r.IsComplete(), c.complete) << testing::PrintToString(c.sections);
    EXPECT_EQ(r.Complete, c.complete ? 1 : 0);
  }
}

TEST_F(IndexRecordTest, AddSectionAndFindSection) {
  TIndexRecord r("F", "F.j00", 0);
  r.AddSection("6", 6, false, 0, 0, 10);
  r.AddSection("7", 7, false, 0, 0, 20);
  r.AddSection("5a", 5, true, 0, 0, 30);
  r.AddSection("5b", 5, false, 0, 0, 40);
  r.FindSection(5)->AddDupe("5d", 5, true, 1, 2);
  EXPECT_EQ(r.TotalSections, 5);  // set by the last section even behind 6 and 7
  EXPECT_EQ(r.TotalBytes, 100);   // the dupe adds nothing here
  EXPECT_EQ(r.FindSection(5)->FileName, "5a");
  EXPECT_EQ(r.FindSection(5)->Dupes[0]->Size, 0);
  EXPECT_EQ(r.FindSection(4), nullptr);
}

TEST(IndexFileName, OnlyJAndTwoHexDigits) {
  for (const char* yes : {"FOO.J00", "foo.j0a", "A.JFF", "/srv/base/FOO.jFf"})
    EXPECT_TRUE(IsIndexFileName(yes)) << yes;
  for (const char* no : {"PHOTO.JPG", "FOO.J0", "FOO.J000", "FOO.JG0", "FOO.D00", "J00", "X.J0/Y"})
    EXPECT_FALSE(IsIndexFileName(no)) << no;
}

}  // namespace
