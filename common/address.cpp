/*
 * Takes an address apart by cutting pieces off one working string: the domain first, then zone and
 * net from the front and the point from the back, which leaves the node.
 */
#include "common/address.h"

#include <string>

#include "common/strings.h"

namespace {

// A part of an address: -1 when empty, not a number or beyond 16 bits.
int16_t AddressPart(std::string_view text) {
  std::string t = TrimBlanks(text);
  int32_t v = 0;
  if (t.empty() || !TextToLong(t, &v)) return -1;
  // Checked before the cast, which would turn 70000 into 4464.
  if (v < INT16_MIN || v > INT16_MAX) return -1;
  return static_cast<int16_t>(v);
}

}  // namespace

FidoAddress ParseAddress(std::string_view text) {
  std::string rest = TrimBlanks(UpperStr(text));
  size_t at = rest.find('@');
  if (at != std::string::npos) rest.erase(at);

  FidoAddress a;
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    a.Zone = AddressPart(std::string_view(rest).substr(0, colon));
    rest.erase(0, colon + 1);
  }
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    a.Net = AddressPart(std::string_view(rest).substr(0, slash));
    rest.erase(0, slash + 1);
  }
  size_t dot = rest.find('.');
  if (dot != std::string::npos) {
    a.Point = AddressPart(std::string_view(rest).substr(dot + 1));
    rest.erase(dot);
  } else {
    a.Point = 0;
  }
  a.Node = AddressPart(rest);
  return a;
}
