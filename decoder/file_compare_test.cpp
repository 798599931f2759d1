/*
 * Checks CompareFiles on files in a Node's fresh directory: equal and unequal content around the
 * 8192-byte block size, then different lengths and a missing file.
 */
#include "decoder/file_compare.h"

#include <gtest/gtest.h>

#include "decoder/flow_test_node.h"

namespace {

using decodetest::Node;

TEST(FileCompareTest, CompareFilesAtBlockEdges) {
  Node node;
  for (size_t size : {size_t{0}, size_t{8192}, size_t{8193}}) {
    SCOPED_TRACE(size);
    std::string a(size, 'a');
    testkit::WriteFile(node.Path("a"), a);
    testkit::WriteFile(node.Path("b"), a);
    node.env().out.clear();
    EXPECT_TRUE(CompareFiles(node.Path("a"), node.Path("b")));
    EXPECT_EQ(node.env().out, "");  // the caller says how it went
    // An empty string has no last byte to change, and back() on it is undefined.
    if (size == 0) continue;
    a.back() = 'b';  // the last byte of the last (or only) block
    testkit::WriteFile(node.Path("b"), a);
    node.env().out.clear();
    EXPECT_FALSE(CompareFiles(node.Path("a"), node.Path("b")));
    EXPECT_EQ(node.env().out, "");
  }
  // "a" still holds the 8193 bytes of the last round.
  testkit::WriteFile(node.Path("b"), "shorter");
  EXPECT_FALSE(CompareFiles(node.Path("a"), node.Path("b")));
  EXPECT_FALSE(CompareFiles(node.Path("a"), node.Path("missing")));
}

}  // namespace
