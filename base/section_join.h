// Joining an index's section files into one stream, and decoding them with
// the internal uudecoder: the loops the decoder and the viewer share. The
// callers own the output file (its name, creation, keeping or erasing) and
// every text shown, so neither routine prints or erases anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/index_record.h"
#include "platform/stream.h"

// Told the section number (1..count) and the count; may be empty.
using TSectionProgress = std::function<void(size_t section, size_t count)>;

// How JoinSections takes a section file it can't read.
enum class TJoinReadError {
  kFail,         // the join stops and fails
  kSkipSection,  // the rest of that section is left out; the join goes on
};

// Appends the index's section files from uueDir to out in order 1..n;
// progress is told each section as it is taken up. A missing section record
// or file is skipped. False on a write error, or on a read error under kFail.
bool JoinSections(const TIndexRecord& index, const std::string& uueDir, platform::BufStream& out,
                  const TSectionProgress& progress, size_t bufSize,
                  TJoinReadError onReadError = TJoinReadError::kFail);

// A section file whose text was read already, so it is decoded from there.
struct TKnownSectionText {
  std::string_view Path;
  std::string_view Text;
};

// What DecodeSections did.
struct TSectionDecode {
  bool Ok = false;      // every section decoded, written, and the check passed
  int64_t Bytes = 0;    // the output's size, when written without error
  uint32_t Crc = 0;     // CRC-32 of the decoded bytes, when Ok
  std::string Missing;  // the path of a section file not found; decoding stopped there
};

// Decodes the index's section files from uueDir into out in order 1..n,
// stopping at a missing record or file; progress is told each section once
// it is decoded. out is left open.
TSectionDecode DecodeSections(const TIndexRecord& index, const std::string& uueDir,
                              platform::BufStream& out, const TSectionProgress& progress,
                              const TKnownSectionText* known = nullptr);
