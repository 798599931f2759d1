// Builds LHA and RAR archives with stored (uncompressed) members for tests,
// byte by byte with correct checksums, so no archive binaries are committed
// and no packer is needed for formats whose Debian tools only unpack.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct ArchiveMember {
  std::string name;  // stored as given (no directory)
  std::string data;
};

// An LHA archive of "-lh0-" members with level-0 headers, as lhasa reads it.
std::string BuildLzhArchive(const std::vector<ArchiveMember>& members);
// A RAR (version 4 format) archive of stored members, as unrar-free reads it.
std::string BuildRarArchive(const std::vector<ArchiveMember>& members);

}  // namespace testkit
