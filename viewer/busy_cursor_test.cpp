/*
 * Turns the hourglass on and off twice each, checking the process-wide pointer masks between.
 */
#include "viewer/busy_cursor.h"

#include <gtest/gtest.h>

#include "platform/tui/services.h"

namespace {

using namespace tui;

TEST(BusyCursorTest, CallsDoNotNest) {
  TMouseMasks before;
  before.screen[0] = 0x12;
  GMouseSetMasks(before);
  EXPECT_TRUE(BusyCursorOn());
  // Saving the masks again here would replace the kept 0x12 with the hourglass's own 0xFF.
  EXPECT_TRUE(BusyCursorOn());
  EXPECT_TRUE(BusyCursorShown());
  EXPECT_EQ(GMouseGetMasks().screen[0], 0xFF);  // the hourglass
  EXPECT_TRUE(BusyCursorOff());
  EXPECT_FALSE(BusyCursorShown());
  EXPECT_EQ(GMouseGetMasks().screen[0], 0x12);
  // Already off, so no masks are set.
  EXPECT_TRUE(BusyCursorOff());
}

}  // namespace
