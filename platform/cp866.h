// Code page 866: upper case as DOS knew it (Latin and Cyrillic letters).
// The conversion to UTF-8 for the console is in console.h.
#pragma once

#include <string>

namespace platform {

char Cp866Upper(char c);
std::string Cp866UpperString(const std::string& s);

}  // namespace platform
