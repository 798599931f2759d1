// Latchet: runs the archiver the tosser names, then the scanner.
#include <string>
#include <vector>

#include "common/program.h"
#include "utilities/latchet/latchet.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunUtilityMain(argc, argv, [&] { return LatchetMain(args); });
}
