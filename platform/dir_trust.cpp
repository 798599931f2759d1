/*
 * Turns DOS directory paths into host paths and hands them to the process-wide directory cache, to
 * trust a directory, check it or fill its entry from a listing. The calls share no state here; the
 * host path is the key they agree on.
 */
#include "platform/dir_trust.h"

#include "platform/dir_cache.h"
#include "platform/env.h"

namespace platform {

namespace {

// The cache is keyed by the exact string, so "/data/base/" is cut to "/data/base"; a lone "/"
// stays.
std::string HostDirOf(const std::string& dosDir) {
  std::string host = GetEnv()->HostPath(dosDir);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

void TrustDirectory(const std::string& dosDir, bool on) {
  const std::string host = HostDirOf(dosDir);
  if (!host.empty()) TheDirCache().Trust(host, on);
}

bool RevalidateDirectory(const std::string& dosDir) {
  const std::string host = HostDirOf(dosDir);
  return host.empty() || TheDirCache().Revalidate(host);
}

int ListDirNamesCaching(const std::string& dosDir, std::vector<DirName>* out) {
  const std::string host = HostDirOf(dosDir);
  // Stamped before the read: a change made during it drops the entry.
  DirCache::Stamp stamp;
  const bool stamped = !host.empty() && DirCache::StampOf(host, &stamp);
  const int rc = ListDirNames(dosDir, out);
  if (rc == kDosOk && stamped)
    TheDirCache().Fill(host, stamp, *out, [](const DirName& n) -> const std::string& { return n.name; });
  return rc;
}

}  // namespace platform
