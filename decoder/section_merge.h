// The input of an outside decoder that takes one file: the check that every
// section file of an index is there, and their merge into TEMP_PATH.
#pragma once

#include <string>

#include "base/index_record.h"

// True when every section file of the index is in UUE_PATH; the first one
// missing is logged.
bool CheckAllSectionsExist(const TIndexRecord& index);

// TEMP_PATH + "_TEMP_.UUE", the merged input of outside decoders.
std::string MergedSectionsPath();
// Writes every section file of the index, whole and in order, into
// MergedSectionsPath(). False (and no file left) when that fails.
bool MergeSections(const TIndexRecord& index);
