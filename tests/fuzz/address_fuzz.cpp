// ParseAddress on any text.
#include <string_view>

#include "common/address.h"

// The view has no terminating NUL and may be empty or hold NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseAddress(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
