// Table-driven CRC-32 (reflected polynomial EDB88320h). Callers start with
// FFFFFFFFh and complement the final value for the standard CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

void BuildCrc32Table();
uint32_t UpdateCrc32(const void* buf, size_t len, uint32_t crc);
// Convenience: the complete standard CRC-32 of a buffer.
uint32_t Crc32(const void* buf, size_t len);
