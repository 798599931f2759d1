// Comparing a decoded file with one already in its destination.
#pragma once

#include <string>

// True when both files have the same size and the same bytes (two empty
// files too).
bool CompareFiles(const std::string& pathA, const std::string& pathB);
