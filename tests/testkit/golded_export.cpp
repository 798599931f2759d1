/*
 * Builds the whole export in one string, message by message, with numbers counted from 1; an empty
 * list gives an empty string.
 */
#include "tests/testkit/golded_export.h"

namespace testkit {

namespace {

std::string Padded(const std::string& s, size_t width) {
  // Longer text is cut, so the columns after it never shift.
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string GoldEdExport(const std::vector<GoldEdMessage>& messages) {
  std::string out;
  int number = 0;
  for (const GoldEdMessage& m : messages) {
    ++number;
    // The form feed has no line end of its own and sits directly before the C4h of the start line.
    if (number > 1) out += "\f";
    out += "\xC4 " + std::to_string(number) + " of " + std::to_string(messages.size()) + " " +
           m.area + " " + std::string(40, '\xC4') + "\r\n";
    // From in columns 9-40, the address in 45-60, the date from 61 on.
    out += " From : " + Padded(m.from, 32) + "    " + Padded(m.address, 16) + m.date + "\r\n";
    out += " To   : " + m.to + "\r\n";
    out += " Subj : " + m.subject + "\r\n";
    out += std::string(79, '\xC4') + "\r\n";
    for (const std::string& line : m.lines) out += line + "\r\n";
    if (m.origin) out += " * Origin: The test node (" + m.address + ")\r\n";
    out += "\r\n";
  }
  return out;
}

}  // namespace testkit
