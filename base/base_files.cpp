/*
 * Runs one platform search and filters its entries, keeping their order. The search's result code
 * isn't looked at, so a missing folder gives an empty list.
 */
#include "base/base_files.h"

#include <utility>

std::vector<platform::FindEntry> ListBaseFiles(const std::string& dir, const std::string& mask,
                                               bool (*wanted)(const std::string& name),
                                               uint8_t attr) {
  std::vector<platform::FindEntry> found, kept;
  platform::GetEnv()->FindFiles(dir + mask, attr, &found);
  for (platform::FindEntry& e : found) {
    if (wanted && !wanted(e.name)) continue;
    if (e.realName.empty()) e.realName = e.name;
    kept.push_back(std::move(e));
  }
  return kept;
}
