// scan: finds uuencoded sections in the inbound packets and stores them in
// the UUE base.
#include <string>
#include <vector>

#include "common/console.h"
#include "common/program.h"
#include "scanner/scanner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunMain(argc, argv, [&] { ScannerMain(args); });
}
