/*
 * Expands printf-like patterns by the rules of the old platform, where a value too long for its
 * width is cut. Format and FormatNames share FormatImpl and differ in whether "%s" may be cut. For
 * each conversion FormatImpl reads flags and width, takes the next argument, has Value turn it
 * into text, then cuts or pads that text.
 */
#include "platform/format.h"

#include <cstdio>

namespace platform {

namespace {

std::string Decimal(int64_t v) { return std::to_string(v); }

std::string Hex(int64_t v) {
  // Negative values shrink to 32 bits, so -1 gives FFFFFFFF; others keep all 64.
  uint64_t u = v < 0 ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
  char buf[24];
  snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(u));
  return buf;
}

// The argument's own kind decides over the letter, so a mismatch is harmless: a string under "%d"
// prints as it is, a number under "%s" in decimal.
std::string Value(char conv, const FmtArg& a) {
  switch (conv) {
    case 's':
      if (a.kind == FmtArg::kStr) return std::string(a.s);
      if (a.kind == FmtArg::kChar) return std::string(1, a.c);
      return Decimal(a.i);
    case 'd':
      if (a.kind == FmtArg::kStr) return std::string(a.s);
      // By way of unsigned char, so that byte 0x80 gives 128 and not -128 where char is signed.
      if (a.kind == FmtArg::kChar) return Decimal(static_cast<unsigned char>(a.c));
      return Decimal(a.i);
    case 'x':
    case 'X':
      if (a.kind == FmtArg::kStr) return std::string(a.s);
      if (a.kind == FmtArg::kChar) return Hex(static_cast<unsigned char>(a.c));
      return Hex(a.i);
    case 'c':
      if (a.kind == FmtArg::kChar) return std::string(1, a.c);
      if (a.kind == FmtArg::kStr) return std::string(a.s.substr(0, 1));
      return std::string(1, static_cast<char>(a.i));
  }
  return "";
}

std::string FormatImpl(std::string_view fmt, std::initializer_list<FmtArg> args, bool cutNames) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    char ch = fmt[i];
    if (ch != '%') {
      out += ch;
      continue;
    }
    size_t j = i + 1;
    if (j < fmt.size() && fmt[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    bool left = false, zero = false;
    while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '0')) {
      if (fmt[j] == '-') left = true; else zero = true;
      ++j;
    }
    size_t width = 0;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') width = width * 10 + (fmt[j++] - '0');
    if (j >= fmt.size()) {  // a lone '%' at the end stays as written
      out.append(fmt.substr(i));
      break;
    }
    char conv = fmt[j];
    if (conv != 's' && conv != 'd' && conv != 'x' && conv != 'X' && conv != 'c') {
      // An unknown conversion is copied as written and uses up no argument.
      out.append(fmt.substr(i, j - i + 1));
      i = j;
      continue;
    }
    i = j;
    std::string v = next != args.end() ? Value(conv, *next++) : "";
    // Right-justified values keep their end: 1998 under "%02d" becomes "98". With cutNames false,
    // "%s" is exempt.
    if (width > 0 && v.size() > width && !(conv == 's' && !cutNames)) {
      v = left ? v.substr(0, width) : v.substr(v.size() - width);
    }
    if (v.size() < width) {
      size_t pad = width - v.size();
      if (left) {
        v.append(pad, ' ');
      } else if (zero) {
        // Zeros go in behind a minus sign: -42 under "%05d" becomes "-0042".
        size_t sign = !v.empty() && v[0] == '-' ? 1 : 0;
        v.insert(sign, pad, '0');
      } else {
        v.insert(0, pad, ' ');
      }
    }
    out += v;
  }
  return out;
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
  return FormatImpl(fmt, args, true);
}

std::string FormatNames(std::string_view fmt, std::initializer_list<FmtArg> args) {
  return FormatImpl(fmt, args, false);
}

}  // namespace platform
