// The format routine of the old platform: "%s", "%d", "%x" (upper-case
// digits), "%c", '-' left-justifies, a leading 0 in the width fills with
// zeros, and a value longer than its width is cut to it (left-justified
// keeps its first characters, right-justified its last).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

struct FmtArg {
  enum Kind { kInt, kStr, kChar } kind;
  int64_t i = 0;
  std::string_view s;
  char c = 0;
  FmtArg(int v) : kind(kInt), i(v) {}
  FmtArg(unsigned v) : kind(kInt), i(v) {}
  FmtArg(long v) : kind(kInt), i(v) {}
  FmtArg(unsigned long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
  FmtArg(long long v) : kind(kInt), i(v) {}
  FmtArg(unsigned long long v) : kind(kInt), i(static_cast<int64_t>(v)) {}
  FmtArg(const char* v) : kind(kStr), s(v ? v : "") {}
  FmtArg(std::string_view v) : kind(kStr), s(v) {}
  FmtArg(const std::string& v) : kind(kStr), s(v) {}
  static FmtArg Char(char v) { FmtArg a(0); a.kind = kChar; a.c = v; return a; }
};

// "%x" of a negative number formats its 32-bit two's complement.
std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args);
// The same, but "%s" values are padded, never cut: for file names.
std::string FormatNames(std::string_view fmt, std::initializer_list<FmtArg> args);

}  // namespace platform
