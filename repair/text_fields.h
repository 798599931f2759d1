// Small readers of the fixed columns and marker lines that exports and
// section files carry. They take any line and never look past its end.
#pragma once

#include <string_view>

// Columns from..from+count-1 (1-based) of the line, as far as it reaches.
inline std::string_view ColumnsOf(std::string_view line, size_t from, size_t count) {
  if (from == 0 || from - 1 >= line.size()) return {};
  return line.substr(from - 1, count);
}

// word standing at column 1 or 2 of the line.
inline bool AtColumnOneOrTwo(std::string_view line, std::string_view word) {
  return line.starts_with(word) || (line.size() > 1 && line.substr(1).starts_with(word));
}

inline bool Holds(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// A uu end marker: one or two backquotes alone on the (trimmed) line.
inline bool IsBackquoteLine(std::string_view line) { return line == "`" || line == "``"; }

// The sum line a poster puts behind the whole file.
inline bool IsEntireSumLine(std::string_view line) {
  return Holds(line, "sum -r/size") && Holds(line, "entire input file");
}
