/*
 * Rewrites a list in a scratch node, first under four kinds of injected fault that must leave the
 * old list as it was, then without one.
 */
#include "decoder/last_decoded.h"

#include <gtest/gtest.h>

#include "decoder/flow_test_node.h"

namespace {

using decodetest::Node;

TEST(LastDecodedTest, WrittenInHostFormAndReplacedWhole) {
  Node node("LASTDECODEDLIST {D}last.lst\n");
  testkit::WriteFile(node.Path("result/Foo.Zip"), "x");
  testkit::WriteFile(node.Path("last.lst"), "old list\r\n");
  // The program's own spelling of a path another program must find.
  const std::vector<std::string> paths = {node.Path("RESULT/FOO.ZIP"), node.Path("result/new.txt")};

  // The faults come before the good write, since each round compares against the old text that
  // write replaces.
  for (platform::FaultOp op : {platform::FaultOp::kWrite, platform::FaultOp::kSync,
                               platform::FaultOp::kReplace, platform::FaultOp::kCreate}) {
    node.env().FailNth(op, 1);
    EXPECT_FALSE(WriteLastDecodedList(paths));
    node.env().FailNth(op, 0);
    EXPECT_EQ(testkit::ReadFile(node.Path("last.lst")), "old list\r\n");
  }
  EXPECT_TRUE(WriteLastDecodedList(paths));
  EXPECT_EQ(testkit::ReadFile(node.Path("last.lst")),
            node.Path("result/Foo.Zip") + "\r\n" + node.Path("result/new.txt") + "\r\n");
  for (const std::string& name : testkit::ListDir(node.Path("")))
    EXPECT_EQ(name.find("$$$"), std::string::npos) << name;  // no temporary left
}

}  // namespace
