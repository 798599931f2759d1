// Fettle: purges, checks and rebuilds the UUE base.
#include <string>
#include <vector>

#include "common/program.h"
#include "repair/fettle.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunMain(argc, argv, [&] { FettleMain(args); });
}
