// FidoNet addresses zone:net/node.point.
#pragma once

#include <cstdint>
#include <string_view>

// -1 in a part means "not given" (matches any value where callers match).
struct FidoAddress {
  int16_t Zone = -1, Net = -1, Node = -1, Point = -1;
};

// Always succeeds: parts that are missing or don't convert are -1; a
// missing point is 0. Everything from '@' on is ignored.
FidoAddress ParseAddress(std::string_view text);
