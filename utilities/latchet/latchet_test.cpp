/*
 * Checks the configuration reader and the bundle count against real files in the fixture's
 * directory. Most configuration tests go through Read, which writes LATCHET.CFG and parses it into
 * a fresh LatchetConfig, so nothing carries over between calls. Console output is compared through
 * env_.out. LatchetMain itself isn't run here.
 */
#include "utilities/latchet/latchet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/program.h"
#include "platform/env.h"
#include "tests/testkit/env_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::WriteFile;

class LatchetTest : public testkit::EnvFixture<> {
 protected:
  LatchetConfig Read(const std::string& text) {
    WriteFile(dir_ / "LATCHET.CFG", text);
    LatchetConfig config;
    ReadLatchetConfig(dir_ / "LATCHET.CFG", &config);
    return config;
  }
};

TEST_F(LatchetTest, DefaultsWithoutAFile) {
  LatchetConfig config;
  // A missing file must leave the defaults alone and print nothing.
  ReadLatchetConfig(dir_ / "missing.cfg", &config);
  EXPECT_EQ(config.inbound, "");
  EXPECT_EQ(config.scanner, "SCAN.EXE");
  EXPECT_EQ(config.params, "");
  EXPECT_EQ(env_.out, "");
}

TEST_F(LatchetTest, LinesKeywordsAndValues) {
  LatchetConfig c = Read(
      "; a comment\r\n"
      "\r\n"
      "InboundDir\t/srv/Fido/In ; the bundles\r\n"  // a keyword by its prefix, a tab
      "SCANNER=/opt/Veldrim/scan,x\r\n"
      "params  -NoColor  -Quiet ; no more\r\n"
      "UNKNOWN whatever\r\n"
      "  ;SCANNER /not/this\r\n");
  EXPECT_EQ(c.inbound, "/srv/Fido/In/");
  // The comma ends the word, so ",x" is dropped.
  EXPECT_EQ(c.scanner, "/opt/Veldrim/scan");
  // "params" and one blank fill the seven columns; the second blank is trimmed, while the two
  // inside the value stay.
  EXPECT_EQ(c.params, "-NoColor  -Quiet");  // from column 8, case kept

  c = Read("SCANNER first\r\nSCANNER second\r\nINBOUND\r\n");
  EXPECT_EQ(c.scanner, "second");
  // A keyword without a value gives an empty path, with no separator added.
  EXPECT_EQ(c.inbound, "");
}

TEST_F(LatchetTest, IncludeIsReadAtItsPlace) {
  WriteFile(dir_ / "more.cfg", "PARAMS -from-include\r\nSCANNER included\r\n");
  // Three SCANNER settings compete: the included one replaces "main", then "last" replaces it. The
  // absent file changes nothing.
  LatchetConfig c = Read("SCANNER main\r\nINCLUDE " + (dir_ / "more.cfg") +
                         "\r\nINCLUDE " + (dir_ / "absent.cfg") + "\r\nSCANNER last\r\n");
  EXPECT_EQ(c.params, "-from-include");
  EXPECT_EQ(c.scanner, "last");
}

TEST_F(LatchetTest, IncludeNestingStops) {
  // A chain of exactly the allowed depth is read to its end.
  for (int i = 1; i <= kMaxIncludeDepth; ++i) {
    // Files 1 to 15 each include the next and file 16 holds the PARAMS line.
    std::string next = i < kMaxIncludeDepth ? "INCLUDE " + (dir_ / std::to_string(i + 1)) : "PARAMS deep";
    WriteFile(dir_ / std::to_string(i), next + "\r\n");
  }
  // LATCHET.CFG is depth 0 and file 1 depth 1, so file 16 sits exactly at the limit.
  EXPECT_EQ(Read("INCLUDE " + (dir_ / "1") + "\r\n").params, "deep");
  EXPECT_EQ(env_.out, "");

  const std::string self = "INCLUDE " + (dir_ / "LATCHET.CFG") + "\r\n";
  EXPECT_THROW(Read(self), FatalExit);
  // The message appears once, although sixteen nested reads are left by the exception.
  EXPECT_EQ(env_.out, "Error: Include nesting too deep: " + (dir_ / "LATCHET.CFG") + "\r\n");
}

TEST_F(LatchetTest, BundlesAreRegularFilesOfTheDayMasks) {
  // The first seven count: case doesn't matter, and "Tu" shows that the ? may match nothing. The
  // rest fail by a fourth character, another extension or a leading dot.
  for (const char* name : {"0001.su0", "0002.MO1", "0003.Tu", "0004.we9", "0005.THA", "0006.fr0",
                           "0007.sa5",
                           "0008.su10", "0009.pkt", "0010.xu0", ".0011.su0"})
    WriteFile(dir_ / name, "x");
  // Its name fits a mask, but a directory is not a bundle.
  fs::create_directory(dir_ / "0012.su0");
  EXPECT_EQ(CountBundles(dir_.path()), 7);
  EXPECT_EQ(CountBundles(dir_ / "missing/"), 0);
}

}  // namespace
