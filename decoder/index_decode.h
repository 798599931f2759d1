// The treatment of one index of the base: whether it can be decoded, the
// decode, the dupe checks, the placement of the file in its destination,
// and the followers that describe and announce it there.
#pragma once

#include <string>

#include "decoder/decoder_run.h"

class TIndexRecord;

// Decodes the index at indexPath; index is nullptr when the file was not an
// index. A file not placed leaves its index and sections as they were.
void DecodeIndex(TDecoderRun& run, const std::string& indexPath, TIndexRecord* index);

// Rewrites UUE_PATH + IndexName from the record through a temporary file
// put over the old one; false, with the old file left whole, on failure.
bool UpdateIndexStatus(const TIndexRecord& index);
