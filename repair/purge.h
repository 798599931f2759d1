// PURGE: incomplete files whose index file is DAYS2KEEP days old or older
// are erased, section files first and the index last.
#pragma once

#include <string>

#include "repair/repair_run.h"

void PurgeMode(TRepairRun& run);
// Purges one index file when it is old enough and incomplete; true when
// it and every file it names were erased.
bool PurgeIndexFile(const std::string& path);
