// The console pieces every Fettle command shows the same way.
#pragma once

#include <cstddef>
#include <string>

// The opening lines of every mode: CR LF, the word (colour 2), " mode."
// (colour 3), and logLine in the log.
void ShowModeBanner(const std::string& word, const std::string& logLine);

// i of count as a whole percentage, rounded.
int Percent(size_t i, size_t count);
