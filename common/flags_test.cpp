/*
 * Follows flag files through both possible directories, checking where they are created, found and
 * truncated.
 */
#include "common/flags.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/settings.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace {

using FlagsTest = testkit::ProgramTest;

TEST_F(FlagsTest, FlagFilesLiveInFlagsPathOrTheProgramDirectory) {
  testkit::TempDir flags, program;
  Settings.FlagsPath = flags.path();
  EXPECT_FALSE(FlagExists("_SPACE_.VLD"));
  CreateFlag("_SPACE_.VLD");
  EXPECT_TRUE(testkit::Exists(flags / "_SPACE_.VLD"));
  EXPECT_TRUE(FlagExists("_SPACE_.VLD"));
  EXPECT_EQ(testkit::ReadFile(flags / "_SPACE_.VLD"), "");

  // With the setting empty, FlagDir() falls back to the program directory, which the variable now
  // points at the second folder; the first flag is out of reach.
  Settings.FlagsPath.clear();
  setenv("VELDRIM_DIR", program.path().c_str(), 1);
  EXPECT_FALSE(FlagExists("_SPACE_.VLD"));
  testkit::WriteFile(program / "_FAIL_.VLD", "left over");
  EXPECT_TRUE(FlagExists("_FAIL_.VLD"));
  CreateFlag("_FAIL_.VLD");  // an existing flag is truncated
  EXPECT_EQ(testkit::ReadFile(program / "_FAIL_.VLD"), "");
  // Keeps the variable from leaking into later tests.
  unsetenv("VELDRIM_DIR");
}

}  // namespace
