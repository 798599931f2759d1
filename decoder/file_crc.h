// CRC-32 of a whole file, as the archiver checks and TIC files use it.
#pragma once

#include <cstdint>
#include <string>

// 0 when the file can't be read.
uint32_t FileCrc32(const std::string& path);
// "%08x" of FileCrc32: eight upper-case hexadecimal digits.
std::string FileCrcHex(const std::string& path);
