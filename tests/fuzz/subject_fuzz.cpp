// CleanSubject on any subject, with and without cut words: it must end and
// never grow the subject.
#include <cstdlib>
#include <string>

#include "common/settings.h"
#include "common/subject.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetSettings();
  std::string subject(reinterpret_cast<const char*>(data), size);
  if (!subject.empty() && (subject[0] & 1)) CutWordList.Insert("UUE");
  Settings.CutNumbers = subject.size() % 3 != 0;
  std::string out = CleanSubject(subject.substr(0, 255));
  if (out.size() > 255) std::abort();
  return 0;
}
