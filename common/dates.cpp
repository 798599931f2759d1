/*
 * Converts between date text, packed DOS stamps, day numbers and Unix seconds, with DosDateTime as
 * the common form in the middle. Message text is split into words, checked number by number and
 * packed; when a number fails, the hex seconds go through UnixToDateTime and the same packer. Both
 * Unix conversions pass through a day number, so they depend on DateToJulian and JulianToDate
 * being exact inverses.
 */
#include "common/dates.h"

#include <cctype>

#include "common/console.h"
#include "common/strings.h"
#include "platform/env.h"

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint32_t PackDosDateTime(const DosDateTime& dt) {
  if (dt.Year < 1980 || dt.Year > 2107) return 0;
  // Seconds are halved to fit five bits, so an odd second is lost: 31 is stored as 15, which
  // stands for 30.
  return (uint32_t(dt.Year - 1980) << 25) | (uint32_t(dt.Month & 0x0F) << 21) |
         (uint32_t(dt.Day & 0x1F) << 16) | (uint32_t(dt.Hour & 0x1F) << 11) |
         (uint32_t(dt.Min & 0x3F) << 5) | uint32_t((dt.Sec / 2) & 0x1F);
}

DosDateTime UnpackDosDateTime(uint32_t packed) {
  const platform::DateTime t = platform::UnpackDosTime(packed);
  DosDateTime dt;
  dt.Year = uint16_t(t.year);
  dt.Month = uint16_t(t.month);
  dt.Day = uint16_t(t.day);
  dt.Hour = uint16_t(t.hour);
  dt.Min = uint16_t(t.minute);
  dt.Sec = uint16_t(t.second);
  return dt;
}

namespace {

// A numeric word of a message date: cut to three characters, then converted.
bool DateNumber(std::string_view date, int n, int32_t* value) {
  std::string word = GetWord(n, date, " :");
  if (word.size() > 3) word.resize(3);
  return TextToLong(word, value);
}

// Both sides are put in upper case, so "jAN" is January. An unknown word gives 0, which the caller
// packs as month 0 and doesn't treat as a failure.
int MonthNumber(const std::string& word) {
  std::string up = UpperStr(word);
  for (int i = 0; i < 12; ++i)
    if (up == UpperStr(kMonthNames[i])) return i + 1;
  return 0;
}

// Two-digit years: 00-79 are 2000-2079, 80-99 are 1980-1999; longer ones
// count from 1900 (some tossers write 126 for 2026).
int FullYear(int32_t year) {
  if (year >= 0 && year < 80) return 2000 + year;
  return 1900 + year;
}

// The hex seconds-since-1970 of a "filetime" text, as unsigned 32 bits.
bool ParseHexSeconds(std::string_view text, uint32_t* value) {
  std::string t = TrimBlanks(text);
  if (t.empty()) return false;
  // Leading zeros don't count towards the eight digits of 32 bits.
  size_t zeros = t.find_first_not_of('0');
  // A text of zeros keeps its last digit, so "0000" becomes "0" and converts to 0 instead of
  // turning into an empty text.
  t.erase(0, zeros == std::string::npos ? t.size() - 1 : zeros);
  if (t.size() > 8) return false;
  uint32_t v = 0;
  for (char c : t) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    v = (v << 4) | uint32_t(d);
  }
  *value = v;
  return true;
}

}  // namespace

uint32_t MsgDateToDosTime(std::string_view date, std::string_view fileTime) {
  // Weekday first ("Mon 01 Jan 97 12:34") puts a blank at the fourth character.
  bool weekday = date.size() > 3 && date[3] == ' ';
  // Words count from 1. In "Mon 01 Jan 97 12:34" the day is word 2, and month, year, hour and
  // minute are words 3 to 6; without the weekday each number is one lower.
  int first = weekday ? 2 : 1;
  int32_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // The month word isn't tested here. Seconds are required only in the form without a weekday, so
  // "01 Jan 97 12:34" fails and goes to the fallback.
  bool ok = DateNumber(date, first, &day) && DateNumber(date, first + 2, &year) &&
            DateNumber(date, first + 3, &hour) && DateNumber(date, first + 4, &minute) &&
            (weekday || DateNumber(date, first + 5, &second));
  if (ok) {
    DosDateTime dt;
    dt.Year = uint16_t(FullYear(year));
    dt.Month = uint16_t(MonthNumber(GetWord(first + 1, date, " :")));
    dt.Day = uint16_t(day);
    dt.Hour = uint16_t(hour);
    dt.Min = uint16_t(minute);
    dt.Sec = uint16_t(weekday ? 0 : second);
    return PackDosDateTime(dt);
  }
  uint32_t result = 0;
  uint32_t seconds = 0;
  if (!fileTime.empty() && ParseHexSeconds(fileTime, &seconds))
    result = PackDosDateTime(UnixToDateTime(seconds));
  // Written even when the fallback has supplied a time.
  WriteColored("Incorrect timefield format!\r\n", kColorError);
  return result;
}

size_t NextDigitRun(std::string_view text, std::string* digits) {
  size_t start = 0;
  while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start]))) ++start;
  if (start == text.size()) {
    if (digits) digits->clear();
    return kNoDigitRun;
  }
  size_t end = start;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (digits) digits->assign(text.substr(start, end - start));
  // For "ab123c45" the run starts at 2 and end is 5, so the result is 4; a caller can go on
  // searching at the result plus 1.
  return end - 1;
}

int32_t DateToJulian(int year, int month, int day) {
  int64_t y = year, m = month;
  // Years are counted from March, which puts the leap day at the very end: January and February
  // become months 10 and 11 of the year before.
  if (m < 3) {
    y -= 1;
    m += 9;
  } else {
    m -= 3;
  }
  int64_t c = y / 100, r = y % 100;
  // 400 years have 146097 days and 4 years 1461. For 1 Jan 1970, y is 1969 and m is 10: 693960 +
  // 25202 + 306 + 1 + 1721119 = 2440588.
  return int32_t(146097 * c / 4 + 1461 * r / 4 + (153 * m + 2) / 5 + day + 1721119);
}

// Undoes DateToJulian by taking off centuries, years and months in turn. Day 2440588 gives century
// 19, year 69 and month 10 counted from March, hence 1 January 1970.
void JulianToDate(int32_t jd, int* year, int* month, int* day) {
  int64_t j = int64_t(jd) - 1721119;
  int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  int64_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  *year = int(y);
  *month = int(m);
  *day = int(d);
}

DosDateTime UnixToDateTime(uint32_t seconds) {
  int y, m, d;
  // Unsigned seconds give at most 49710 days, so the sum fits a signed 32-bit day number.
  JulianToDate(int32_t(seconds / 86400 + 2440588), &y, &m, &d);
  uint32_t rest = seconds % 86400;
  DosDateTime dt;
  dt.Year = uint16_t(y);
  dt.Month = uint16_t(m);
  dt.Day = uint16_t(d);
  dt.Hour = uint16_t(rest / 3600);
  dt.Min = uint16_t(rest % 3600 / 60);
  dt.Sec = uint16_t(rest % 60);
  return dt;
}

int32_t DateTimeToUnix(const DosDateTime& dt) {
  // Wraps like the 32-bit arithmetic it stands for (dates past 2038).
  int64_t s = (static_cast<int64_t>(DateToJulian(dt.Year, dt.Month, dt.Day)) - 2440588) * 86400 +
              int64_t{dt.Hour} * 3600 + int64_t{dt.Min} * 60 + dt.Sec;
  // Going through uint32_t reduces the sum modulo 2^32: 1 Jan 2040 is 2208988800 seconds and comes
  // out as -2085978496.
  return static_cast<int32_t>(static_cast<uint32_t>(s));
}

DosDateTime DateTimeNow() {
  platform::DateTime now = platform::GetEnv()->Now();
  DosDateTime dt;
  dt.Year = static_cast<uint16_t>(now.year);
  dt.Month = static_cast<uint16_t>(now.month);
  dt.Day = static_cast<uint16_t>(now.day);
  dt.Hour = static_cast<uint16_t>(now.hour);
  dt.Min = static_cast<uint16_t>(now.minute);
  dt.Sec = static_cast<uint16_t>(now.second);
  return dt;
}
