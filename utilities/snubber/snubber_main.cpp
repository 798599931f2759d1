// Snubber: adds a name to the twit list.
#include <string>
#include <vector>

#include "common/program.h"
#include "utilities/snubber/snubber.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunUtilityMain(argc, argv, [&] { return SnubberMain(args); });
}
