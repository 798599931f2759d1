/*
 * Decides whether two files are byte-for-byte equal: the sizes are compared first, then blocks are
 * read in step until a difference, a failed read or the end. A file that doesn't open counts as
 * different.
 */
#include "decoder/file_compare.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/stream.h"

namespace {

constexpr size_t kCompareBlock = 8192;

}  // namespace

bool CompareFiles(const std::string& pathA, const std::string& pathB) {
  bool equal = false;
  platform::BufStream a(pathA, platform::OpenMode::kRead, kCompareBlock);
  platform::BufStream b(pathB, platform::OpenMode::kRead, kCompareBlock);
  if (a.Ok() && b.Ok()) {
    int64_t left = a.GetSize();
    equal = left == b.GetSize();
    std::vector<char> blockA(kCompareBlock), blockB(kCompareBlock);
    while (equal && left > 0) {
      // For 8193 bytes the loop compares 8192, then 1.
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, kCompareBlock));
      a.Read(blockA.data(), n);
      b.Read(blockB.data(), n);
      equal = a.Ok() && b.Ok() && std::memcmp(blockA.data(), blockB.data(), n) == 0;
      left -= static_cast<int64_t>(n);
    }
  }
  a.Close();
  b.Close();
  return equal;
}
