// Small stateless helpers shared by the scanner, the decoder and the viewer:
// DOS 8.3 wildcard matching against mask lists, text masks with a leading or
// trailing '*', FidoNet address patterns, the list look-ups, and searches
// in a byte buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/address.h"
#include "common/dates.h"
#include "common/sorted_list.h"

// Field becomes width characters (padded with zero bytes, or cut); the
// first '*' within them and everything after it become '?'.
void ExpandStar(std::string& field, size_t width);

// Name and extension (a leading '.' is ignored) against one 8.3 mask; the
// comparison is case-sensitive.
bool Match83(std::string_view name, std::string_view ext, std::string_view mask);
// Masks separated by blanks or commas; "!" negates a mask. True when some
// mask counts (a plain one that matches or a negated one that doesn't).
bool MatchMaskList(std::string_view name, std::string_view ext, std::string_view masks);

// One text mask: exact, "*tail", "head*" or "*middle*"; case-sensitive.
bool TextMatches(std::string_view text, std::string_view mask);
// Up to 20 comma-separated text masks, "!" negates; true when one counts.
bool TextMatchesList(std::string_view text, std::string_view masks);
// True when some item of list, as a comma mask list, matches text.
bool TextInMaskLists(const TSortedStrings& list, std::string_view text);

// -1 in a pattern part matches any value.
bool AddressMatches(int16_t zone, int16_t net, int16_t node, int16_t point, int16_t patZone,
                    int16_t patNet, int16_t patNode, int16_t patPoint);
// The first item (in list order, "!" negates) whose pattern matches decides;
// no matching item gives false.
bool AddressInList(const TSortedStrings& list, int16_t zone, int16_t net, int16_t node,
                   int16_t point);
inline bool AddressInList(const TSortedStrings& list, const FidoAddress& a) {
  return AddressInList(list, a.Zone, a.Net, a.Node, a.Point);
}

// Offset of the first occurrence of the pattern wholly within the first
// bufLen bytes of buffer; kNoPos when there is none or patLen is 0.
constexpr uint16_t kNoPos = 0xFFFF;
uint16_t BufferPos(const char* buffer, uint16_t bufLen, const char* pattern, uint16_t patLen);
// The same, both sides compared through the CP866 upper-case table.
uint16_t BufferPosUpper(const char* buffer, uint16_t bufLen, const char* pattern,
                        uint16_t patLen);
inline uint16_t BufferPos(const char* buffer, uint16_t bufLen, std::string_view pattern) {
  return BufferPos(buffer, bufLen, pattern.data(), static_cast<uint16_t>(pattern.size()));
}
inline uint16_t BufferPosUpper(const char* buffer, uint16_t bufLen, std::string_view pattern) {
  return BufferPosUpper(buffer, bufLen, pattern.data(), static_cast<uint16_t>(pattern.size()));
}

bool ListHasSubstring(const TSortedStrings& list, std::string_view text);  // case-sensitive
bool ListHasExact(const TSortedStrings& list, std::string_view text);
// The RemoveMsg ($R) flag of the first RESULTDIR rule whose area masks match.
bool AreaHasResultR(const std::string& area);
