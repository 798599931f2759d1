// Turns a message subject into the comment of an index record: counters
// such as [1/3], (2 of 5) and 1/3 removed (CUTNUMBERS), then CUTWORD
// entries.
#pragma once

#include <string>

std::string CleanSubject(const std::string& subject);
