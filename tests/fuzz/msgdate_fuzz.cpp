// MsgDateToDosTime on any date text, the first NUL splitting off the
// MSGID serial used as the fallback.
#include <string>

#include "common/dates.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string date = in.substr(0, nul);
  std::string fileTime = nul == std::string::npos ? "" : in.substr(nul + 1);
  MsgDateToDosTime(date.substr(0, 72), fileTime.substr(0, 15));
  return 0;
}
