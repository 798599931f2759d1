// Tamsick: writes the file-request list of the decoder's result directories.
#include "common/program.h"
#include "utilities/tamsick/tamsick.h"

int main(int argc, char** argv) { return RunUtilityMain(argc, argv, [] { return TamsickMain(); }); }
