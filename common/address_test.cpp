/*
 * Runs ParseAddress over a table of texts and compares all four parts of each result, covering
 * missing, blank-padded, non-numeric and out-of-range parts.
 */
#include "common/address.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseAddress, Forms) {
  struct Case {
    const char* text;
    int zone, net, node, point;
  } cases[] = {
      {"1:23/45.6@net1", 1, 23, 45, 6},
      {"23/45", -1, 23, 45, 0},
      {"45.", -1, -1, 45, -1},
      {"45", -1, -1, 45, 0},
      {"  2:5020/1042.7  ", 2, 5020, 1042, 7},
      {"2 : 5020 / 1042 . 7", 2, 5020, 1042, 7},
      {"2:5020/*", 2, 5020, -1, 0},
      {"2:*/1", 2, -1, 1, 0},
      {":/.", -1, -1, -1, -1},
      {"", -1, -1, -1, 0},
      {"@fidonet", -1, -1, -1, 0},
      {"2:5020/x1.y", 2, 5020, -1, -1},
      {"2:5020/70000", 2, 5020, -1, 0},  // beyond 16 bits: not a node
      {"-3:5020/1", -3, 5020, 1, 0},
  };
  for (const Case& c : cases) {
    FidoAddress a = ParseAddress(c.text);
    // A mismatch does not stop the loop, so one run reports every failing row, and the streamed
    // text tells which row it was.
    EXPECT_EQ(a.Zone, c.zone) << c.text;
    EXPECT_EQ(a.Net, c.net) << c.text;
    EXPECT_EQ(a.Node, c.node) << c.text;
    EXPECT_EQ(a.Point, c.point) << c.text;
  }
}

}  // namespace
