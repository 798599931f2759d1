// Glimmer: the full-screen viewer of the UUE base.
#include "common/program.h"
#include "viewer/glimmer.h"

int main(int argc, char** argv) { return RunMain(argc, argv, [] { GlimmerMain(); }); }
