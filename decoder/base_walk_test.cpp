#include "decoder/base_walk.h"

#include <gtest/gtest.h>

#include "common/strings.h"
#include "decoder/flow_test_node.h"

namespace {

using decodetest::Count;
using decodetest::Node;
using decodetest::PostOptions;

// The posted names in the order the run decoded them.
std::vector<std::string> DecodedOrder(const std::string& console) {
  std::vector<std::string> names;
  const std::string mark = "Uuencode: '";
  for (size_t p = console.find(mark); p != std::string::npos; p = console.find(mark, p + 1)) {
    size_t start = p + mark.size();
    names.push_back(console.substr(start, console.find('\'', start) - start));
  }
  return names;
}

void PostIn(Node& node, const std::string& name, const std::string& area) {
  PostOptions o;
  o.area = area;
  node.Post(name, "content of " + name, o);
}

// Indexes the sorted walk passes over: incomplete, frozen, marked dupe, not
// an index at all, and a picture that only looks like one to "*.J*".
void PostOthers(Node& node) {
  PostOptions part;
  part.sections = 2;
  part.posted = 1;
  part.area = "AAA";
  node.Post("PART.BIN", std::string(3000, 'p'), part);
  PostIn(node, "FROZEN.BIN", "AAA");
  PostIn(node, "DUPE.BIN", "AAA");
  for (const std::string& name : node.Indexes()) {
    std::unique_ptr<TIndexRecord> r = node.LoadIndex(name);
    if (r->FileName == "FROZEN.BIN") node.ChangeIndex(name, [](TIndexRecord& x) { x.Frozen = 1; });
    if (r->FileName == "DUPE.BIN") node.ChangeIndex(name, [](TIndexRecord& x) { x.Dupe = 1; });
  }
  testkit::WriteFile(node.Path("uue/JUNK.J7F"), "no index");
  testkit::WriteFile(node.Path("uue/PHOTO.JPG"), "not an index either");
}

TEST(BaseWalkTest, SortedWalkGoesByAreaAndSkipsWhatItsFilterRejects) {
  Node node;
  PostIn(node, "ZULU.BIN", "ZETA");
  PostIn(node, "ALPHA1.BIN", "ALPHA");
  PostIn(node, "MIKE.BIN", "MIKE");
  PostIn(node, "ALPHA2.BIN", "ALPHA");
  PostOthers(node);
  const std::map<std::string, std::string> before = node.Files("uue");
  node.run().Options.Sorted = true;
  const std::string out = node.Decode();
  EXPECT_NE(out.find(decodetest::Screen("\xFE Sorting indexes...\r\n")), std::string::npos);
  // Equal areas keep the order of the directory.
  EXPECT_EQ(DecodedOrder(out),
            (std::vector<std::string>{"ALPHA1.BIN", "ALPHA2.BIN", "MIKE.BIN", "ZULU.BIN"}));
  EXPECT_EQ(node.run().Counters.Scanned, 4u);
  EXPECT_EQ(node.run().Counters.Decoded, 4u);
  EXPECT_EQ(node.run().Counters.Incomplete + node.run().Counters.Invalid, 0u);
  EXPECT_EQ(out.find("Invalid file format"), std::string::npos);
  // Nothing passed over is erased or rewritten, the frozen file neither.
  EXPECT_EQ(node.Files("uue"), before);
}

TEST(BaseWalkTest, UnsortedWalkCountsEveryIndexAcrossRuns) {
  Node node;
  PostIn(node, "ZULU.BIN", "ZETA");
  PostOthers(node);
  std::string out = node.Decode();
  // In directory order; only the sorted walk leaves out a dupe-marked index.
  EXPECT_EQ(DecodedOrder(out), (std::vector<std::string>{"DUPE.BIN", "ZULU.BIN"}));
  EXPECT_EQ(Count(out, "Invalid file format: "), 1);
  EXPECT_EQ(node.run().Counters.Scanned, 5u);  // four indexes and the junk, no picture
  EXPECT_EQ(node.run().Counters.Incomplete, 1u);
  EXPECT_EQ(node.run().Counters.Invalid, 1u);
  // Another call of the same run goes on counting (the frozen one is gone).
  node.Decode("*.J*");
  EXPECT_EQ(node.run().Counters.Scanned, 9u);
  EXPECT_TRUE(testkit::Exists(node.Path("uue/PHOTO.JPG")));
}

TEST(BaseWalkTest, EscBetweenIndexesStopsAfterTheCurrentOne) {
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    Node node;
    PostIn(node, "ONE.BIN", "A");
    PostIn(node, "TWO.BIN", "B");
    PostIn(node, "THREE.BIN", "C");
    node.run().Options.Sorted = sorted;
    // Keys other than Esc are read and dropped.
    node.env().keys = "x\x1b";
    const std::string out = node.Decode();
    EXPECT_EQ(DecodedOrder(out).size(), 1u);
    EXPECT_NE(out.find("Aborted by user!\r\n"), std::string::npos);
    EXPECT_NE(node.LogText().find("! Aborted by user"), std::string::npos);
    EXPECT_TRUE(node.env().keys.empty());
    // Without a key the walk runs to the end.
    EXPECT_EQ(DecodedOrder(node.Decode()).size(), 3u);
  }
}

TEST(BaseWalkTest, OneIndexByName) {
  Node node;
  PostIn(node, "ONE.BIN", "A");
  PostIn(node, "TWO.BIN", "A");
  std::string two;
  for (const std::string& name : node.Indexes())
    if (node.LoadIndex(name)->FileName == "TWO.BIN") two = name;
  const std::string out = node.Decode(two);
  EXPECT_NE(
      out.find(decodetest::Screen("\xFE Searching base at '" + Settings.UuePath + "'...\r\n")),
      std::string::npos);
  EXPECT_EQ(DecodedOrder(out), std::vector<std::string>{"TWO.BIN"});
}

}  // namespace
