// IMPORT: sections read from a message export of the GoldEd editor into
// the UUE base, through the section writer as the scanner stores them.
#pragma once

#include <string>

// The file named on the command line behind IMPORT (set by the main program).
extern std::string ImportFileParam;

// The IMPORT command: looks the export up (Fatal when it isn't there) and
// imports it.
void ImportMode();

// Reads the export at path and stores every section it finds. Needs the
// 64512-byte message text buffer (TMsgText) to live around the call.
void ImportGoldEdFile(const std::string& path);
