// The internal uudecoder: decodes the uu-code found in one text file (a
// section file, a bad section file, any text) into an output stream and
// checks it against the "sum -r/size" lines posters put behind a section and
// behind the whole file. A file is decoded by calling DecodeSectionFile once
// per section file, in order, with one output stream and one check record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/stream.h"

// The check record, zero-filled by the caller before the first section file
// of a file and carried across the calls.
struct UuDecodeCheck {
  int32_t PartSize = 0;      // bytes of the current part: length + 1 per counted line
  uint16_t ExpPartSum = 0;   // from the last section sum line
  int32_t ExpPartSize = 0;
  uint16_t FileSum = 0;      // "sum -r" of every byte decoded so far
  int32_t FileSize = 0;      // bytes decoded so far
  uint32_t FileCrc = 0;      // CRC-32 of every byte decoded so far
  uint16_t ExpFileSum = 0;   // from the last entire-file sum line
  int32_t ExpFileSize = 0;
  bool PartOk = false;       // the last section sum line's size matched PartSize
  bool FileOk = false;       // the entire-file sum line matched, or a backquote
                             // line was seen and no sum line
  bool ReadFailed = false;   // a section file could not be read whole: whatever
                             // a later one says, the file lacks bytes
};

// How the decoder finds the data parts of a section file.
struct UuDecodeOptions {
  // When on, every file starts inside a data part (bare uu lines decode).
  bool StartInData = false;
  // When on, "--- " ends a data part and a 61-character "M" line outside a
  // part starts one.
  bool TearlineSwitch = true;
};

// BSD "sum -r" over len bytes, continuing from sum: per byte, rotate right
// by one bit, then add the byte.
uint16_t SumR(uint16_t sum, const void* data, size_t len);

// Decodes fileName into output, updating check. A file that can't be opened
// (or fails while read) leaves FileOk false and writes nothing more. The
// DOS error of the open, kDosOk once the file was opened.
int DecodeSectionFile(const std::string& fileName, platform::BufStream& output,
                      UuDecodeCheck& check, const UuDecodeOptions& options = {});

namespace uudecoder_detail {
class DecodedOutput;
}

// One file decoded from its section files in order, as DecodeSectionFile
// once per file with one output and one check record, but the sums of the
// decoded bytes are taken on a thread of their own beside the decoding.
class UuFileDecoder {
 public:
  UuFileDecoder(platform::BufStream& output, const UuDecodeOptions& options = {},
                const UuDecodeCheck& start = {});
  ~UuFileDecoder();
  UuFileDecoder(const UuFileDecoder&) = delete;
  UuFileDecoder& operator=(const UuFileDecoder&) = delete;

  // Decodes one more section file; the DOS error of its open.
  int Section(const std::string& fileName);
  // The same for a section file whose text was read already.
  void SectionText(std::string_view text);
  // The check record, its sums over every byte decoded so far.
  const UuDecodeCheck& Check();

 private:
  UuDecodeCheck check_;
  UuDecodeOptions options_;
  std::unique_ptr<uudecoder_detail::DecodedOutput> output_;
};
