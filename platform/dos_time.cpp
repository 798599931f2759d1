/*
 * Converts between calendar dates, weekdays and the packed 32-bit DOS stamp. Packing clamps every
 * field before shifting it, and unpacking derives the weekday from a day count.
 */
#include <algorithm>

#include "platform/env.h"

namespace platform {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  // Years run from March, so the leap day comes last: 2024-02-29 counts as year 2023 and gives doy
  // 365.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
  int64_t days = DaysFromCivil(year, month, day);
  // The remainder can be -6 to 6; adding 11 keeps it positive before the second modulo. Day 0
  // gives 4, Thursday.
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

uint32_t PackDosTime(const DateTime& dt) {
  uint32_t year = static_cast<uint32_t>(std::clamp(dt.year, 1980, 2107) - 1980);
  uint32_t month = static_cast<uint32_t>(std::clamp(dt.month, 1, 12));
  uint32_t day = static_cast<uint32_t>(std::clamp(dt.day, 1, 31));
  uint32_t hour = static_cast<uint32_t>(std::clamp(dt.hour, 0, 23));
  uint32_t minute = static_cast<uint32_t>(std::clamp(dt.minute, 0, 59));
  uint32_t second = static_cast<uint32_t>(std::clamp(dt.second, 0, 59));
  return (year << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second / 2);
}

DateTime UnpackDosTime(uint32_t packed) {
  DateTime dt;
  dt.year = static_cast<int>(packed >> 25) + 1980;
  dt.month = static_cast<int>((packed >> 21) & 0x0F);
  dt.day = static_cast<int>((packed >> 16) & 0x1F);
  dt.hour = static_cast<int>((packed >> 11) & 0x1F);
  dt.minute = static_cast<int>((packed >> 5) & 0x3F);
  dt.second = static_cast<int>(packed & 0x1F) * 2;
  // A zero stamp unpacks to month 0 and day 0, for which no weekday is computed.
  if (dt.month >= 1 && dt.month <= 12 && dt.day >= 1)
    dt.dayOfWeek = DayOfWeek(dt.year, dt.month, dt.day);
  return dt;
}

}  // namespace platform
