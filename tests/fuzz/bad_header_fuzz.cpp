// The bad-folder header reader on any bad file: its begin name, its MSGID
// serial, and its registration as section 1 of the name it gives.
#include "base/section_writer.h"
#include "repair/bad_recover.h"
#include "repair/posted_name.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  TSectionWriter writer;  // a new run for each input
  const std::string path = fuzz::Root() + "bad/FOO.UUE";
  fuzz::WriteFile(path, data, size);
  bool hasEnd = false;
  std::string begin;
  const bool named = !ReadBadFileHeader(path, hasEnd, begin).empty();
  GetMsgIdSerial(path);
  const std::string name = named ? CheckedPostedName(begin) : "";
  if (!name.empty()) {
    TMsgText text(writer, kMsgTextSize);
    fuzz::Guarded([&] { ReindexBadFile(writer, path, name, 1, hasEnd); });
  }
  fuzz::CleanNode();
  return 0;
}
