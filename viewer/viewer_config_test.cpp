/*
 * Checks the configuration reader by writing small files into a temporary directory, reading them
 * and looking at the global ViewerConfig. It covers keywords and value limits, the merge flag and
 * nested includes. Two of the tests also pass the resulting decoder template through
 * ExpandDecoderParams.
 */
#include "viewer/viewer_config.h"

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"
#include "viewer/decoder_params.h"

namespace {

// Puts the global configuration back to its defaults before and after each test, since reading a
// file changes only the values it names and would leave the rest from an earlier test.
class ViewerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ViewerConfig = TViewerConfig(); }
  void TearDown() override { ViewerConfig = TViewerConfig(); }
  std::string Write(const std::string& name, const std::string& text) {
    testkit::WriteFile(dir_ / name, text);
    return dir_ / name;
  }
  testkit::TempDir dir_;
};

TEST_F(ViewerConfigTest, KeywordsFillValuesAndKeepTheCaseOfPaths) {
  // The keywords are in mixed case and stand behind leading blanks, a comma or "=", while the
  // paths must keep their case. The base path also loses its trailing comment, and the flags path,
  // which already ends in a separator, must not get a second one.
  ReadViewerConfig(Write("veldrim.cfg",
                         "; a comment\n"
                         "\n"
                         "  DecoderName /usr/bin/UUdecode  \n"
                         "uue_path=/srv/Fido/Base ; the base\n"
                         "CopyDescription Move /srv/Fido/Queue\n"
                         "DecoderParams  -i %s -O %F\n"
                         "Temp_Path /tmp/Work\n"
                         "Flags_Path,/srv/Flags/\n"
                         "Days2Keep 30\n"
                         "Palette TV\n"
                         "AreaFile something the viewer doesn't know\n"));
  const TViewerConfig& c = ViewerConfig;
  EXPECT_EQ(c.DecoderName, "/usr/bin/UUdecode");
  EXPECT_EQ(c.UuePath, "/srv/Fido/Base/");
  EXPECT_EQ(c.DescriptionDir, "/srv/Fido/Queue/");
  // The arguments are taken from position 14, just past the 13 letters of the keyword and one
  // delimiter; the second blank is trimmed.
  EXPECT_EQ(c.DecoderParams, "-i %s -O %F");
  EXPECT_FALSE(c.MergeFirst);
  EXPECT_EQ(c.TempPath, "/tmp/Work/");
  EXPECT_EQ(c.FlagsPath, "/srv/Flags/");
  EXPECT_EQ(c.Days2Keep, 30);
  EXPECT_EQ(c.Palette, kPaletteTV);
}

TEST_F(ViewerConfigTest, EdgeCasesOfValues) {
  struct Case {
    const char* line;
    std::string TViewerConfig::*field;
    const char* want;
  } cases[] = {
      // YES (or anything but COPY, INDEX, MOVE) names no queue directory.
      {"COPYDESCRIPTION YES /srv/q", &TViewerConfig::DescriptionDir, ""},
      {"COPYDESCRIPTION index C:\\Q", &TViewerConfig::DescriptionDir, "C:\\Q\\"},
      // A first word that only begins with the keyword counts.
      {"UUE_PATHS /base", &TViewerConfig::UuePath, "/base/"},
      {"DECODERPARAMS=-x %m", &TViewerConfig::DecoderParams, "-x %m"},
  };
  for (const Case& c : cases) {
    // The defaults are restored for each line, so a value from the case before can't make this one
    // pass.
    ViewerConfig = TViewerConfig();
    // The line ends in CR LF, and the CR must not become part of a value.
    ReadViewerConfig(Write("c.cfg", std::string(c.line) + "\r\n"));
    EXPECT_EQ(ViewerConfig.*c.field, c.want) << c.line;
  }
  // Days from 1 to 360 are accepted. 0, 400 and text that isn't a number leave the default of 25.
  for (auto [line, days] : {std::pair{"DAYS2KEEP 0", 25}, {"DAYS2KEEP 400", 25},
                            {"DAYS2KEEP 360", 360}, {"DAYS2KEEP x", 25}}) {
    ViewerConfig = TViewerConfig();
    ReadViewerConfig(Write("c.cfg", line));
    EXPECT_EQ(ViewerConfig.Days2Keep, days) << line;
  }
  // PALETTE may stand anywhere in the keyword, so MYPALETTE counts. The value is split at blanks,
  // tabs and "=" but not at commas, so "PALETTE,TV" has no second word and the default 1 stays.
  for (auto [line, palette] : {std::pair{"PALETTE NC", 1}, {"MYPALETTE=TV", 0},
                               {"PALETTE,TV", 1}, {"PALETTE MONO", 1}}) {
    ViewerConfig = TViewerConfig();
    ReadViewerConfig(Write("c.cfg", line));
    EXPECT_EQ(ViewerConfig.Palette, palette) << line;
  }
}

TEST_F(ViewerConfigTest, MergeFirstNeedsTheBlankAfterPercentM) {
  ReadViewerConfig(Write("a.cfg", "DECODERPARAMS %m -o %f"));
  EXPECT_TRUE(ViewerConfig.MergeFirst);
  // Trailing blanks are trimmed from the template, so a %M at its very end has none after it and
  // the flag is cleared again.
  ReadViewerConfig(Write("b.cfg", "DECODERPARAMS -o %f %M"));
  EXPECT_FALSE(ViewerConfig.MergeFirst);
  ViewerConfig.TempPath = "/tmp/";
  // The flag doesn't decide whether %M is expanded: it still becomes the temporary file under
  // TempPath.
  EXPECT_EQ(ExpandDecoderParams("s", "f", "a"),
            (std::vector<std::string>{"-o", "f", "/tmp/$$TEMP$$.UUE"}));
}

TEST_F(ViewerConfigTest, IncludesAreReadInPlaceAndASelfIncludeEnds) {
  std::string inner = Write("Inner.cfg", "UUE_PATH /inner\nDAYS2KEEP 40\n");
  std::string self = dir_ / "self.cfg";
  Write("self.cfg", "INCLUDE " + self + "\nDAYS2KEEP 50\n");
  // Later lines win, also across files: the base goes from /first to /inner, and the days from 40
  // to 41 and then to 50. The missing include changes nothing.
  ReadViewerConfig(Write("main.cfg", "UUE_PATH /first\nINCLUDE " + inner +
                                         "\nINCLUDE " + dir_.path() + "missing.cfg\nDAYS2KEEP 41\n" +
                                         "INCLUDE " + self + "\n"));
  EXPECT_EQ(ViewerConfig.UuePath, "/inner/");
  EXPECT_EQ(ViewerConfig.Days2Keep, 50);
  // Many includes of itself per file end too.
  std::string many = dir_ / "many.cfg";
  std::string text;
  // Eight includes of itself at each of 16 levels would multiply to 8^16 readings, so here the
  // limit of 1000 included files ends the run rather than the depth. The DAYS2KEEP line after them
  // must still be read.
  for (int i = 0; i < 8; ++i) text += "INCLUDE " + many + "\n";
  Write("many.cfg", text + "DAYS2KEEP 60\n");
  ReadViewerConfig(many);
  EXPECT_EQ(ViewerConfig.Days2Keep, 60);
  // A missing file is passed over silently.
  ViewerConfig = TViewerConfig();
  ReadViewerConfig(dir_ / "nothing.cfg");
  EXPECT_EQ(ViewerConfig.DecoderName, "uudecode.exe");
}

TEST_F(ViewerConfigTest, DecoderTemplateExpandsInsideWords) {
  struct Case {
    const char* tmpl;
    std::vector<std::string> want;
  } cases[] = {
      {"-y -l %s %f", {"-y", "-l", "/base/0001_1.UUE", "/tmp/out file"}},
      {"%S%F", {"/base/0001_1.UUE/tmp/out file"}},
      {"-a%a 100%% %q end", {"-a/base/0001", "100%", "end"}},
      {"trailing%", {"trailing"}},
      {"x", {"x"}},
  };
  ViewerConfig.TempPath = "/tmp/";
  for (const Case& c : cases) {
    ViewerConfig.DecoderParams = c.tmpl;
    EXPECT_EQ(ExpandDecoderParams("/base/0001_1.UUE", "/tmp/out file", "/base/0001"), c.want)
        << c.tmpl;
  }
  // A value with blanks and shell syntax stays one plain argument.
  ViewerConfig.DecoderParams = "-o %f";
  EXPECT_EQ(ExpandDecoderParams("", "a b $(touch x)", ""),
            (std::vector<std::string>{"-o", "a b $(touch x)"}));
}

}  // namespace
