// Whether the outside programs a test talks to are here, and what a test
// does when one is missing. Apart from testkit.cpp because it reports
// through GoogleTest, which the fuzz targets' builders don't link.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"

namespace testkit {

bool PeersRequired() {
  const char* ci = std::getenv("CI");
  const char* required = std::getenv("VELDRIM_REQUIRE_PEERS");
  return (ci && std::string(ci) == "true") || (required && *required && std::string(required) != "0");
}

std::string MissingPeers(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names)
    if (!HaveTool(name)) missing += (missing.empty() ? "" : " ") + name;
  return missing;
}

bool HavePeer(const std::string& name) {
  if (HaveTool(name)) return true;
  if (PeersRequired()) ADD_FAILURE() << "test peer missing: " << name;
  return false;
}

}  // namespace testkit
