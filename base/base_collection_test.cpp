/*
 * Checks the order, filtering and ownership of the collection with small records built by Make.
 * Most tests fill a View, whose borrowing list leaves the records to the View, and compare the
 * names in list order with an expected string. The last two use an owning list instead, since they
 * hand records over with release. CountedRecord's deletion count is shared by the whole program,
 * so the test that reads it resets it first.
 */
#include "base/base_collection.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/queue_file.h"

namespace {

// What a test record is.
enum Kind { kNormal, kIncomplete, kError, kFrozen, kDecoded, kDupe };

// A decoded record that counts its deletions.
class CountedRecord : public TDecodedRecord {
 public:
  ~CountedRecord() override { ++deleted; }
  static inline int deleted = 0;
};

// A decoded record gets a derived type because the collection tells it by its dynamic type, not by
// a field.
std::unique_ptr<TIndexRecord> Make(const std::string& name, Kind kind = kNormal,
                                   const std::string& area = "", int32_t bytes = 0,
                                   uint16_t year = 1998, uint16_t day = 1, uint8_t selected = 0) {
  std::unique_ptr<TIndexRecord> r;
  if (kind == kDecoded)
    r = std::make_unique<CountedRecord>();
  else
    r = std::make_unique<TIndexRecord>(name, name + ".j00", 1);
  r->FileName = name;
  r->Area = area;
  // The section is what makes an index record complete; kIncomplete goes without it.
  if (kind != kIncomplete && kind != kDecoded) r->AddSection("S", 1, true, 0, 0, 0);
  r->TotalBytes = bytes;
  r->ErrorLevel = kind == kError ? 3 : 0;
  r->Frozen = kind == kFrozen;
  r->Dupe = kind == kDupe;
  r->CacheTime[0] = year, r->CacheTime[1] = 1, r->CacheTime[2] = day;
  r->Selected = selected;
  return r;
}

// The file names in the collection's order.
std::string Names(const TBaseCollection& c) {
  std::string out;
  for (const TIndexRecord* r : c) out += (out.empty() ? "" : " ") + r->FileName;
  return out;
}

// A borrowing view, as the viewer keeps one, over records kept here.
struct View {
  // 0x3F sets all six category bits (1 + 2 + 4 + 8 + 16 + 32 = 63), so by default no category is
  // filtered out.
  explicit View(uint8_t filter = 0x3F) : list(false) { list.Filter = filter; }
  // The record is kept even when the list rejects it. DisposeRejected must stay false in a View,
  // or the record would be deleted twice.
  bool Add(std::unique_ptr<TIndexRecord> r) {
    kept.push_back(std::move(r));
    return list.Insert(kept.back().get());
  }
  TBaseCollection list;
  std::vector<std::unique_ptr<TIndexRecord>> kept;
};

TEST(BaseCollection, SortsByEachKeyInBothDirections) {
  struct Case {
    uint8_t sortBy, direction;
    const char* expected;
  } cases[] = {
      {kSortFileName, 0, "A B C D"},
      {kSortFileName, 1, "D C B A"},
      {kSortArea, 0, "A D B C"},
      {kSortArea, 1, "C B D A"},
      {kSortSize, 0, "D B A C"},  // -5 below 7: sizes are signed
      {kSortSize, 1, "C A B D"},
      {kSortDate, 0, "B D C A"},  // newest first; 2050 packs above bit 31
      {kSortDate, 1, "A C D B"},
      {kSortDate, 2, "B D C A"},  // only 1 reverses
      {9, 0, "B D A C"},          // no key: insertion order
  };
  for (const auto& c : cases) {
    View v;
    v.list.SortBy = c.sortBy;
    v.list.Direction = c.direction;
    v.list.Duplicates = true;
    // The records go in as B, D, A, C, an order that no real key expects, so a list that only
    // appended would fail.
    v.Add(Make("B", kNormal, "Z.FILES", 7, 2050, 1));
    v.Add(Make("D", kNormal, "R50", -5, 1999, 2));
    v.Add(Make("A", kNormal, "R46", 100, 1998, 1));
    // std::string compares its characters as unsigned, so 0x8E comes after "Z" (0x5A) even where
    // char is signed.
    v.Add(Make("C", kNormal, "\x8E\x8F", 900, 1999, 1));  // Cyrillic after Latin
    EXPECT_EQ(Names(v.list), c.expected) << int{c.sortBy} << "/" << int{c.direction};
  }
}

TEST(BaseCollection, EqualKeysKeepInsertionOrder) {
  for (uint8_t direction : {0, 1}) {
    View v;
    v.list.SortBy = kSortArea;
    // Reversal swaps the area groups but not the records inside them: an equal record still goes
    // after its equals, so Direction 1 gives y1 y2 before x1 x2 x3.
    v.list.Direction = direction;
    v.list.Duplicates = true;
    for (const char* n : {"x1", "y1", "x2", "y2", "x3"})
      v.Add(Make(n, kNormal, n[0] == 'x' ? "AREA.X" : "AREA.Y"));
    EXPECT_EQ(Names(v.list), direction ? "y1 y2 x1 x2 x3" : "x1 x2 x3 y1 y2");
  }
}

TEST(BaseCollection, SelectedFirstKeepsEachGroupInInsertionOrder) {
  // This list stays empty: only its Compare is called. Two unselected records answer 1 both ways
  // round, which is no usable sort order, so the placing below must not rest on Compare alone.
  View probe;
  probe.list.SortBy = kSortSelected;
  auto s = Make("s", kNormal, "", 0, 1998, 1, 1), u1 = Make("u1"), u2 = Make("u2");
  EXPECT_EQ(probe.list.Compare(*u1, *u2), 1);
  EXPECT_EQ(probe.list.Compare(*u2, *u1), 1);
  EXPECT_EQ(probe.list.Compare(*s, *u1), -1);
  EXPECT_EQ(probe.list.Compare(*u1, *s), 1);

  for (uint8_t direction : {0, 1}) {
    View v;
    v.list.SortBy = kSortSelected;
    v.list.Direction = direction;
    v.list.Duplicates = false;  // Compare never answers 0: nothing is a duplicate
    for (const char* n : {"u1", "s1", "u2", "s2", "u3"})
      v.Add(Make(n, kNormal, "", 0, 1998, 1, n[0] == 's'));
    EXPECT_EQ(Names(v.list), direction ? "u1 u2 u3 s1 s2" : "s1 s2 u1 u2 u3");
  }
}

TEST(BaseCollection, FilterBitsShowTheirCategories) {
  struct Case {
    uint8_t filter;
    const char* expected;
  } cases[] = {
      {kShowNormal, "normal"},
      {kShowIncomplete, "incomplete"},  // never a decoded record
      {kShowError, "error"},
      {kShowFrozen, "frozen"},
      {kShowDecoded, "decoded"},
      {kShowDupe, "dupe"},
      {kShowError | kShowDupe, "dupe error"},
      {0x3F, "decoded dupe error frozen incomplete normal"},
      {0, ""},
  };
  // SortBy is left at the file name, so the expected names are alphabetical, not in the order they
  // were added.
  for (const auto& c : cases) {
    View v(c.filter);
    for (Kind k : {kNormal, kIncomplete, kError, kFrozen, kDecoded, kDupe}) {
      // Indexed by Kind, so the names must stand in the order of the enum.
      static const char* const kNames[] = {"normal", "incomplete", "error",
                                           "frozen", "decoded",    "dupe"};
      v.Add(Make(kNames[k], k));
    }
    EXPECT_EQ(Names(v.list), c.expected) << int{c.filter};
  }
}

TEST(BaseCollection, AgeFilterLeavesOutOlderItems) {
  for (bool ageFilter : {false, true}) {
    View v;
    v.list.AgeFilter = ageFilter;
    v.list.AgeLimit = 10;
    // The limit itself still passes: 10 stays and 11 goes. 60000 would be negative as a signed
    // 16-bit number and slip under the limit.
    for (uint16_t age : {0, 10, 11, 60000}) {
      auto r = Make("age" + std::to_string(age));
      r->CacheAge = age;
      v.Add(std::move(r));
    }
    EXPECT_EQ(Names(v.list), ageFilter ? "age0 age10" : "age0 age10 age11 age60000");
  }
}

TEST(BaseCollection, RejectedItemsAreDisposedOnlyWhenAsked) {
  for (bool dispose : {false, true}) {
    CountedRecord::deleted = 0;
    // Declared outside the block so that a rejected record outlives the list and isn't counted as
    // deleted by the last checks.
    std::vector<std::unique_ptr<TIndexRecord>> rejected;
    {
      TBaseCollection list;  // owns what it takes in
      list.Filter = kShowDecoded;
      list.DisposeRejected = dispose;
      for (const char* n : {"A", "B", "A", "C"}) {  // the second A: duplicates are off
        TIndexRecord* r = Make(n, kDecoded).release();
        if (!list.Insert(r) && !dispose) rejected.emplace_back(r);
      }
      auto shut = Make("index", kNormal);  // not shown under this filter
      EXPECT_FALSE(list.Insert(shut.get()));
      if (dispose) shut.release();  // Insert deleted it
      EXPECT_EQ(Names(list), "A B C");
      // With dispose only the second A has been deleted so far; the plain index record isn't a
      // CountedRecord and doesn't count.
      EXPECT_EQ(CountedRecord::deleted, dispose ? 1 : 0);
    }
    // The list deletes its A, B and C as it goes: 1 + 3 = 4 with dispose, 0 + 3 = 3 without.
    EXPECT_EQ(CountedRecord::deleted, dispose ? 4 : 3);  // the owned ones went with the list
    EXPECT_EQ(rejected.size(), dispose ? 0u : 1u);
  }
}

TEST(BaseCollection, DecoderSortWalkKeepsReadyIndexesByArea) {
  TBaseCollection list;
  list.Duplicates = true;
  list.DisposeRejected = true;
  list.SortBy = kSortArea;
  list.Filter = kShowNormal;
  const struct {
    const char* name;
    Kind kind;
    const char* area;
  } items[] = {{"b1", kNormal, "B"}, {"a1", kNormal, "A"},  {"f", kFrozen, "A"},
               {"b2", kNormal, "B"}, {"i", kIncomplete, "A"}, {"a2", kNormal, "A"},
               {"d", kDupe, "A"},    {"e", kError, "A"}};
  // Each released record has exactly one owner afterwards: the list takes the four normal ones and
  // Insert deletes the other four.
  for (const auto& it : items) list.Insert(Make(it.name, it.kind, it.area).release());
  EXPECT_EQ(Names(list), "a1 a2 b1 b2");
}

}  // namespace
