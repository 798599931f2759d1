// The decoder's walk over the index files of the UUE base: in directory
// order, or sorted by area.
#pragma once

#include <string>

#include "decoder/decoder_run.h"

// Decodes the index files of UUE_PATH that match mask (a DOS wildcard such
// as "*.J*", or one index file name).
void SearchBase(TDecoderRun& run, const std::string& mask);
// The two walks SearchBase chooses from.
void DecodeUnsorted(TDecoderRun& run, const std::string& mask);
void DecodeSorted(TDecoderRun& run, const std::string& mask);
