// A stand-in for an outside program in the tests: appends its name and
// every argument, byte for byte, to the file named by RECORD_ARGS_FILE and
// exits with RECORD_ARGS_EXIT (0 when unset). Each run is written as
//   "run " <argc> "\n", then per argument: <length> ":" <bytes> "\n"
// with argument 0 as the program name it was started under.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (const char* path = std::getenv("RECORD_ARGS_FILE")) {
    if (std::FILE* f = std::fopen(path, "ab")) {
      std::fprintf(f, "run %d\n", argc);
      for (int i = 0; i < argc; ++i) {
        std::fprintf(f, "%zu:", std::strlen(argv[i]));
        std::fwrite(argv[i], 1, std::strlen(argv[i]), f);
        std::fputc('\n', f);
      }
      std::fclose(f);
    }
  }
  const char* code = std::getenv("RECORD_ARGS_EXIT");
  return code ? std::atoi(code) : 0;
}
