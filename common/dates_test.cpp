/*
 * Tests the date conversions with tables of inputs and expected values, and by walking day numbers
 * there and back. The tests of message text run under a fixture that swaps in a capturing Env,
 * because a date that doesn't convert also prints a warning. The others are pure calculations and
 * need no fixture.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include "common/settings.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"

namespace {

using testkit::CaptureEnv;

// Installs env_ as the global Env for one test, so that console output lands in env_.out and can
// be compared.
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::ResetProgramState();
    // Colour is turned off so that the captured text holds only the message itself.
    Settings.NoColor = 1;
    platform::ConsoleEnableColor(false);
    previous_ = platform::SetEnv(&env_);
  }
  void TearDown() override {
    // The global Env must stop pointing at env_ before the fixture, and env_ with it, is
    // destroyed.
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }
  CaptureEnv env_;
  platform::Env* previous_ = nullptr;
};

// Takes plain ints and casts them, since brace-initialising the uint16_t fields from int variables
// would be a narrowing error.
DosDateTime Dt(int y, int mo, int d, int h, int mi, int s) {
  DosDateTime dt;
  dt.Year = uint16_t(y);
  dt.Month = uint16_t(mo);
  dt.Day = uint16_t(d);
  dt.Hour = uint16_t(h);
  dt.Min = uint16_t(mi);
  dt.Sec = uint16_t(s);
  return dt;
}

// Rows cover both text forms, the year windows, an unknown month (packed as 0) and the fallback. A
// bad fileTime does no harm while the date itself converts, as the row with "zz" shows.
TEST_F(DatesTest, MessageDates) {
  struct Case {
    const char* date;
    const char* fileTime;
    uint32_t expected;
    bool warns;
  } cases[] = {
      {"01 Jan 97  12:34:56", "", PackDosDateTime(Dt(1997, 1, 1, 12, 34, 56)), false},
      {"Mon 01 Jan 97 12:34", "", PackDosDateTime(Dt(1997, 1, 1, 12, 34, 0)), false},
      // Two-digit years below 80 are this century.
      {"31 Dec 26  07:43:08", "", PackDosDateTime(Dt(2026, 12, 31, 7, 43, 8)), false},
      {"Thu 31 Dec 26 07:43", "", PackDosDateTime(Dt(2026, 12, 31, 7, 43, 0)), false},
      {"01 Feb 00  00:00:00", "", PackDosDateTime(Dt(2000, 2, 1, 0, 0, 0)), false},
      {"15 Mar 79  10:00:00", "", PackDosDateTime(Dt(2079, 3, 15, 10, 0, 0)), false},
      {"15 Mar 80  10:00:00", "", PackDosDateTime(Dt(1980, 3, 15, 10, 0, 0)), false},
      {"15 Mar 99  10:00:00", "", PackDosDateTime(Dt(1999, 3, 15, 10, 0, 0)), false},
      // A year written as years since 1900.
      {"15 Mar 126 10:00:00", "", PackDosDateTime(Dt(2026, 3, 15, 10, 0, 0)), false},
      {"01 jAN 97  12:34:56", "", PackDosDateTime(Dt(1997, 1, 1, 12, 34, 56)), false},
      {"01 Foo 97  12:34:56", "", PackDosDateTime(Dt(1997, 0, 1, 12, 34, 56)), false},
      // Not a date: the filetime (hex seconds since 1970) stands in.
      {"garbage", "33D1A2B0", PackDosDateTime(UnixToDateTime(0x33D1A2B0)), true},
      {"01 Jan 97  12:34", "FFFFFFFF", PackDosDateTime(UnixToDateTime(0xFFFFFFFFu)), true},
      {"garbage", "000000033D1A2B0", PackDosDateTime(UnixToDateTime(0x33D1A2B0)), true},
      {"garbage", "100000000", 0, true},  // beyond 32 bits
      {"", "", 0, true},
      {"01 Jan 97  xx:34:56", "", 0, true},
      {"01 Jan 97  12:34:56", "zz", PackDosDateTime(Dt(1997, 1, 1, 12, 34, 56)), false},
      {"garbage", "not hex", 0, true},
  };
  for (const Case& c : cases) {
    // Cleared for each row, or a warning from an earlier row would count for this one.
    env_.out.clear();
    // Expected values come from the same packer, so a lost odd second is equal on both sides:
    // 0xFFFFFFFF ends in second 15, packed as 7.
    EXPECT_EQ(MsgDateToDosTime(c.date, c.fileTime), c.expected) << c.date;
    EXPECT_EQ(env_.out.find("Incorrect timefield format!\r\n") != std::string::npos, c.warns)
        << c.date;
  }
  // 0x33D1A2B0 is 1997-07-20 05:31:28.
  DosDateTime dt = UnpackDosDateTime(MsgDateToDosTime("??", "33D1A2B0"));
  EXPECT_EQ(dt.Year, 1997);
  EXPECT_EQ(dt.Month, 7);
  EXPECT_EQ(dt.Day, 20);
  EXPECT_EQ(dt.Hour, 5);
  EXPECT_EQ(dt.Min, 31);
  // An even second survives the halving of the packed form.
  EXPECT_EQ(dt.Sec, 28);
}

TEST_F(DatesTest, QuietSilencesTheWarning) {
  Settings.Quiet = 1;
  MsgDateToDosTime("garbage", "");
  EXPECT_EQ(env_.out, "");
}

TEST(Dates, PackedLayout) {
  // 17 is 1997 - 1980 and 28 is 56 / 2; the other fields go in unchanged.
  EXPECT_EQ(PackDosDateTime(Dt(1997, 1, 1, 12, 34, 56)),
            (17u << 25) | (1u << 21) | (1u << 16) | (12u << 11) | (34u << 5) | 28u);
  // 2107 is the last year that fits: 2107 - 1980 = 127 fills the seven year bits.
  DosDateTime back = UnpackDosDateTime(PackDosDateTime(Dt(2107, 12, 31, 23, 59, 58)));
  EXPECT_EQ(back.Year, 2107);
  EXPECT_EQ(back.Sec, 58);
  // Years the packed form can't hold.
  EXPECT_EQ(PackDosDateTime(Dt(1979, 12, 31, 0, 0, 0)), 0u);
  EXPECT_EQ(PackDosDateTime(Dt(2108, 1, 1, 0, 0, 0)), 0u);
}

TEST(Dates, JulianDays) {
  struct Case {
    int y, m, d;
    int32_t jd;
  } cases[] = {
      {1970, 1, 1, 2440588}, {2000, 1, 1, 2451545}, {2000, 2, 29, 2451604},
      {1900, 3, 1, 2415080}, {2026, 12, 31, 2461406}, {1582, 10, 15, 2299161},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateToJulian(c.y, c.m, c.d), c.jd) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    JulianToDate(c.jd, &y, &m, &d);
    // Joins the three parts into one number, 20000229 for 29 Feb 2000, so a single check compares
    // the whole date.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.jd;
  }
  // Every day of a long stretch goes there and back, one day apart.
  int32_t prev = DateToJulian(1979, 12, 31);
  // Runs from 1 Jan 1980 to 31 Dec 2107, the years a packed date can hold. ASSERT stops at the
  // first bad day, where EXPECT would report every later one too.
  for (int32_t jd = prev + 1; jd < DateToJulian(2108, 1, 1); ++jd) {
    int y, m, d;
    JulianToDate(jd, &y, &m, &d);
    ASSERT_EQ(DateToJulian(y, m, d), jd);
    ASSERT_EQ(DateToJulian(y, m, d), prev + 1);
    prev = jd;
  }
}

// 951782400 is 11016 whole days, and 2440588 + 11016 = 2451604 is the day number of 29 Feb 2000.
// The last row shows that the input is taken as unsigned.
TEST(Dates, UnixSeconds) {
  struct Case {
    uint32_t s;
    int y, mo, d, h, mi, sec;
  } cases[] = {
      {0, 1970, 1, 1, 0, 0, 0},
      {951782400, 2000, 2, 29, 0, 0, 0},
      {1798702988, 2026, 12, 31, 7, 43, 8},
      {0xFFFFFFFFu, 2106, 2, 7, 6, 28, 15},  // unsigned: past 2038
  };
  for (const Case& c : cases) {
    DosDateTime dt = UnixToDateTime(c.s);
    EXPECT_EQ(dt.Year, c.y) << c.s;
    EXPECT_EQ(dt.Month, c.mo) << c.s;
    EXPECT_EQ(dt.Day, c.d) << c.s;
    EXPECT_EQ(dt.Hour, c.h) << c.s;
    EXPECT_EQ(dt.Min, c.mi) << c.s;
    EXPECT_EQ(dt.Sec, c.sec) << c.s;
  }
}

TEST(Dates, NextDigitRun) {
  std::string digits;
  // The run "123" fills positions 2 to 4; the later "45" is ignored.
  EXPECT_EQ(NextDigitRun("ab123c45", &digits), 4u);
  EXPECT_EQ(digits, "123");
  // 0 is a real position, so callers must compare with kNoDigitRun and not test for zero.
  EXPECT_EQ(NextDigitRun("7", &digits), 0u);
  EXPECT_EQ(digits, "7");
  EXPECT_EQ(NextDigitRun("no digits", &digits), kNoDigitRun);
  EXPECT_EQ(digits, "");
  EXPECT_EQ(NextDigitRun("", nullptr), kNoDigitRun);
}

// The leap-day row is 951782400 for midnight plus 45015 for 12:30:15.
TEST(DateTimeToUnix, Table) {
  struct {
    DosDateTime dt;
    int32_t expected;
  } cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0},
      {{1970, 1, 2, 0, 0, 1}, 86401},
      {{2000, 2, 29, 12, 30, 15}, 951827415},
      // Past 2038 the figure wraps as 32-bit arithmetic does.
      {{2040, 1, 1, 0, 0, 0}, static_cast<int32_t>(2208988800u)},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeToUnix(c.dt), c.expected) << c.dt.Year;
  // Read back as unsigned, the wrapped figure still has all its 32 bits, as the hex text shows.
  EXPECT_EQ(LongToHex(static_cast<uint32_t>(DateTimeToUnix({2040, 1, 1, 0, 0, 0}))), "83AA7E80");
}

}  // namespace
