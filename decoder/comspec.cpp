/*
 * Runs one outside program between two console colour changes and returns its result unexamined.
 */
#include "decoder/comspec.h"

#include "common/console.h"
#include "common/settings.h"
#include "platform/process.h"

platform::RunResult RunViaComspec(const std::string& program,
                                  const std::vector<std::string>& args) {
  if (!Settings.Quiet) SetColor(kColorChild);
  platform::RunResult result = platform::RunProgram(program, args, /*discardStdout=*/true);
  // Done whatever the exit code, so the child's colour doesn't outlast a failed run.
  if (!Settings.Quiet) SetColor(kColorNormal);
  return result;
}
