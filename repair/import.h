// IMPORT: sections read from a message export of the GoldEd editor into
// the UUE base, through the section writer as the scanner stores them.
#pragma once

#include <string>

#include "repair/repair_run.h"

// The IMPORT command: looks the export run.importFile up (Fatal when it
// isn't there) and imports it.
void ImportMode(TRepairRun& run);

// Reads the export at path and stores every section it finds through the
// writer. Needs its 64512-byte message text buffer (TMsgText) to live
// around the call.
void ImportGoldEdFile(TSectionWriter& writer, const std::string& path);
