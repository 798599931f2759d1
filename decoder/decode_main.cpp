// decode: turns the complete files of the UUE base into files in the
// download areas.
#include <string>
#include <vector>

#include "common/program.h"
#include "decoder/decoder.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunMain(argc, argv, [&] { DecoderMain(args); });
}
