// A buffered file stream that writes text lines ended by CR LF.
#pragma once

#include <string>

#include "platform/stream.h"

class TTextStream : public platform::BufStream {
 public:
  TTextStream(const std::string& path, platform::OpenMode mode, size_t bufSize)
      : BufStream(path, mode, bufSize) {}
  void WriteLine(const std::string& s);
};
