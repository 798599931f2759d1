// Outside decoder programs (DECODERNAME, ALTDECODERNAME): their argument
// lists built from the parameter templates, their runs, and the decoding of
// an index through them when the internal decoder is off or failed. Also the
// decoded file's size and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "decoder/decoder_run.h"

// The arguments for a decoder from its parameter template. The template is
// split into words at blanks first; then in each word %S, %F, %D, %A and %M
// become the host paths of s, f, d, a and TEMP_PATH + "_TEMP_.UUE", %R the
// bare name r, %% a '%', and any other %c nothing. A value never makes or
// splits an argument, and a word that ends up empty passes none. A word
// whose own template text holds '*' or '?' is expanded to the matching files
// (in name order) as DOS programs expand their own; no match leaves it.
std::vector<std::string> BuildDecoderCommand(const std::string& tmpl, const std::string& s,
                                             const std::string& f, const std::string& d,
                                             const std::string& r, const std::string& a);

// How an outside decoder run ended: its exit status and DOS error. A child
// killed by a signal has a non-zero exit status.
struct TDecoderExit {
  uint16_t ExitCode = 0;
  uint16_t DosError = 0;
  // It started and ended with status 0.
  bool Ok() const { return ExitCode == 0 && DosError == 0; }
};

// Runs programPath with args in TEMP_PATH and waits for it; a failure is
// logged.
TDecoderExit RunExternalDecoder(const std::string& programPath, const std::vector<std::string>& args);

// What decoding through the outside decoders came to.
struct TExternalDecodeResult {
  bool Ok = false;           // a decoder ended with 0 and left a non-empty tempOut
  bool DecoderRan = false;   // a decoder was started (Exit is this index's)
  int64_t Size = -1;         // FileSizeOf(tempOut) after the last run
  TDecoderExit Exit;         // how the last decoder started ended
};

// The outside decoding of an index into tempOut: section check, merge when
// the templates ask for it, DECODERPARAMS, then ALTDECODERPARAMS when the
// first failed, each through its program in decoders. dest is the
// destination directory (%D).
TExternalDecodeResult DecodeWithExternal(const TDecoderPaths& decoders, const TIndexRecord& index,
                                         const std::string& tempOut, const std::string& dest);

// Size of the file named path (a name, never a wildcard); -1 when there is
// no such file.
int64_t FileSizeOf(const std::string& path);

// Sets the file's date and time to the packed DOS time; a file that can't
// be changed keeps its own.
void CorrectFileTime(const std::string& path, uint32_t dosTime);
