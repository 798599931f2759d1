// The file name a stranger's export or bad file posts, as the repair tool
// takes it for an index: the scanner's checks, with the scanner's texts.
#pragma once

#include <string>

// The name part of word, upper-cased, when it passes: not empty, no "..",
// the characters a posted name may hold, no SKIPFILE mask, no device name.
// Empty (after the console and log lines of the check that failed) when it
// doesn't.
std::string CheckedPostedName(const std::string& word);
