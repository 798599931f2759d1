// DB_UPDATE: the files already in the result directories enter the dupe
// base, or, with -Copy or -Move, the copies among them are copied or moved
// to DUPE_PATH.
#pragma once

#include "repair/repair_run.h"

void DupeBaseUpdateMode(TRepairRun& run);
