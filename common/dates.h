// Conversions between the date forms of the system: FidoNet message date
// text, the packed 32-bit DOS date and time, Julian day numbers and seconds
// since 1970.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A broken-down date and time: year (four digits), month 1-12, day, hour,
// minute, second.
struct DosDateTime {
  uint16_t Year = 1980, Month = 1, Day = 1;
  uint16_t Hour = 0, Min = 0, Sec = 0;
};

// "Jan" ... "Dec" in calendar order.
extern const char* const kMonthNames[12];

// bits 25-31 year-1980, 21-24 month, 16-20 day, 11-15 hour, 5-10 minute,
// 0-4 second/2.
// The packer of message times, as the records of the base store them: a
// year outside 1980-2107, which the packed form can't hold, packs to 0 (no
// time), and each other field keeps only its own bits. File times use
// platform::PackDosTime instead, which clamps every field so that a file
// always gets a valid stamp; the two differ only on values out of range.
uint32_t PackDosDateTime(const DosDateTime& dt);
DosDateTime UnpackDosDateTime(uint32_t packed);

// "DD Mon YY  HH:MM:SS" or "Www DD Mon YY HH:MM" to a packed DOS time
// (two-digit years 00-79 are 2000-2079, 80-99 are 1980-1999). When
// a number doesn't convert, fileTime (hex seconds since 1970, may be empty)
// is used instead and a warning is printed; an empty one gives 0.
uint32_t MsgDateToDosTime(std::string_view date, std::string_view fileTime);

// Position (0-based) of the last digit of the first run of decimal digits
// in text, with the run in *digits (may be null); kNoDigitRun when there is
// none.
constexpr size_t kNoDigitRun = std::string::npos;
size_t NextDigitRun(std::string_view text, std::string* digits);

// Julian Day Number of a Gregorian date; 1 Jan 1970 is 2440588.
int32_t DateToJulian(int year, int month, int day);
void JulianToDate(int32_t jd, int* year, int* month, int* day);

// Seconds since 1 Jan 1970 00:00 (no zone) to a date and time.
DosDateTime UnixToDateTime(uint32_t seconds);

// Seconds since 1970-01-01 00:00:00 of a local date and time (no zone), in
// 32-bit signed arithmetic.
int32_t DateTimeToUnix(const DosDateTime& dt);

// The current local date and time from the Env's clock.
DosDateTime DateTimeNow();

