/*
 * Tests area directory names, their creation on disk and the order in which rules and options
 * decide a destination. Each test that touches the disk builds a Node from configuration text, in
 * which {D} stands for the node's own directory. ExpectChoice then runs ChooseDestination on the
 * node's Options and Choices and compares the result. Options set on a node stay set for the later
 * calls in the same test.
 */
#include "decoder/destination.h"

#include <gtest/gtest.h>

#include "decoder/flow_test_node.h"

namespace {

using decodetest::Node;

// A single part may use all 11 characters, so ABCDEFGHIJKLMN is cut after K. In "A/../B" the
// slashes become underscores first, then the dots separate "A_" from "_B", which join to A__B.
TEST(DestinationTest, AreaDirNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FIDO.SOFT.UTIL", "FIDSOFUT.I"},
      {"NET_DEV", "NET_DEV"},
      {"ABCDEFGHIJKLMN", "ABCDEFGH.IJK"},
      {"A.B.C.D.E.F.G.H.I.J.K.L", "ABCDEFGH.IJK"},
      {"ru.sysop", "RUSYSOP"},
      {"A/../B", "A__B"},
      {"C:FOO", "C_FOO"},
      {"*", "_"},
      {"WHAT?<>|\"\x7F\x01", "WHAT____.___"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& [area, name] : cases) EXPECT_EQ(AreaDirName(area), name) << area;
}

TEST(DestinationTest, AutoCreatedAreaKeepsTheRootsCase) {
  Node node("CREATEDIRS YES\n");
  // Set directly with lower-case letters in the root, so that upper-casing the whole path and not
  // just the new level would show.
  Settings.AutoCreateResult = node.Path("Areas/");
  node.env().out.clear();
  EXPECT_EQ(AutoCreateAreaDir("FIDO.SOFT.UTIL"), node.Path("Areas/FIDSOFUT.I/"));
  EXPECT_TRUE(std::filesystem::is_directory(node.Path("Areas/FIDSOFUT.I")));
  EXPECT_NE(node.env().out.find(decodetest::Screen("\xFE Autocreated area: FIDO.SOFT.UTIL\r\n")),
            std::string::npos);
  EXPECT_NE(node.LogText().find("A/C: 'FIDO.SOFT.UTIL', " + node.Path("Areas/FIDSOFUT.I")),
            std::string::npos);
  // Once there, it is only used.
  node.env().out.clear();
  // The same path comes back without console output, since the announcement belongs to the
  // creation.
  EXPECT_EQ(AutoCreateAreaDir("FIDO.SOFT.UTIL"), node.Path("Areas/FIDSOFUT.I/"));
  EXPECT_EQ(node.env().out, "");
  // Netmail and tags without a part get none.
  EXPECT_EQ(AutoCreateAreaDir("NetMail"), "");
  EXPECT_EQ(AutoCreateAreaDir("..."), "");
  EXPECT_EQ(testkit::ListDir(node.Path("Areas")), std::vector<std::string>{"FIDSOFUT.I"});
}

// One call and its expected outcome; the four flags follow dest in the order redirected,
// areaDirDest, noFilesBbs, noDescriptIon.
struct Choice {
  const char* area;
  const char* file;
  std::string dest;  // relative to the node
  bool redirected, areaDirDest, noFilesBbs, noDescriptIon;
};

// Choices is reused between calls, so values left from the previous file would show up here as
// wrong flags.
void ExpectChoice(Node& node, const Choice& c) {
  SCOPED_TRACE(std::string(c.area) + " " + c.file);
  EXPECT_EQ(ChooseDestination(node.run().Options, c.area, c.file, node.run().Choices), node.Path(c.dest));
  EXPECT_EQ(node.run().Choices.Dest, node.Path(c.dest));
  EXPECT_EQ(node.run().Choices.Redirected != 0, c.redirected);
  EXPECT_EQ(node.run().Choices.AreaDirDest != 0, c.areaDirDest);
  EXPECT_EQ(node.run().Choices.NoFilesBbs != 0, c.noFilesBbs);
  EXPECT_EQ(node.run().Choices.NoDescriptIon != 0, c.noDescriptIon);
}

TEST(DestinationTest, RulesThenResultDirThenOverride) {
  Node n(
      "CREATEDIRS YES\nUPDATEDESCRIPTION YES\n"
      "RESULTRULES FIDO.* {D}rules $F+ $TFIDOFILES $AZIP $EO\n"
      "RESULTDIR FIDO.SOFT {D}soft $D- $ES\n"
      "RESULTDIR PICS {D}pics $MF*.JPG\n"
      "RESULTDIR SAME {D}RESULT\n");
  // Matches just the RESULTRULES line. Its mask has a '*', so the file is redirected but the
  // directory doesn't count as the area's own.
  ExpectChoice(n, {"FIDO.UUE", "foo.zip", "rules/", true, false, false, false});
  EXPECT_EQ(n.run().Choices.TicFlag, 1);
  EXPECT_EQ(n.run().Choices.TicArea, "FIDOFILES");
  EXPECT_EQ(n.run().Choices.ArchiveType, "ZIP");
  EXPECT_EQ(n.run().Choices.ResultExist, kResultOverwrite);
  // Both lists match: the RESULTDIR line wins field by field, what it
  // leaves unset keeps the RESULTRULES value.
  ExpectChoice(n, {"FIDO.SOFT", "foo.zip", "soft/", true, true, false, true});
  EXPECT_EQ(n.run().Choices.ResultExist, kResultSkip);
  EXPECT_EQ(n.run().Choices.TicArea, "FIDOFILES");
  // File masks see the name upper-cased.
  ExpectChoice(n, {"PICS", "cat.jpg", "pics/", true, true, true, false});
  // The area matches but *.JPG does not, so the whole rule is passed over and the result directory
  // stays.
  ExpectChoice(n, {"PICS", "cat.gif", "result/", false, false, true, false});
  // The result directory spelt another way is still the result directory.
  ExpectChoice(n, {"SAME", "x.zip", "RESULT/", false, false, true, false});

  // Both switches go against the rules: $F+ gave false and now gives true, $D- gave true and now
  // gives false.
  n.run().Options.SwitchF = kSwitchMinus;
  n.run().Options.SwitchU = kSwitchPlus;
  ExpectChoice(n, {"FIDO.SOFT", "foo.zip", "soft/", true, true, true, false});
  n.run().Options.DestOverride = n.Path("over/");
  ExpectChoice(n, {"FIDO.SOFT", "foo.zip", "over/", true, true, true, false});
  // No rule matches OTHER, so no wildcard is involved and the override alone makes it redirected
  // and an area directory.
  ExpectChoice(n, {"OTHER", "foo.zip", "over/", true, true, true, false});
}

TEST(DestinationTest, AutoCreatedAreas) {
  Node n(
      "CREATEDIRS YES\nAUTOCREATERESULT {D}Areas\nDISABLEAUTOCREATE LOCAL.*\n"
      "RESULTDIR FIDO.SOFT {D}soft\n");
  // No rule matches the longer tag, so the destination is still the result directory and an area
  // directory is made.
  ExpectChoice(n, {"FIDO.SOFT.UTIL", "a.zip", "Areas/FIDSOFUT.I/", true, true, true, true});
  // The rule has already moved the file away from the result directory, so autocreation doesn't
  // apply.
  ExpectChoice(n, {"FIDO.SOFT", "a.zip", "soft/", true, true, true, true});
  // Matched by DISABLEAUTOCREATE, so the file stays in the result directory.
  ExpectChoice(n, {"LOCAL.TEST", "a.zip", "result/", false, false, true, true});
  ExpectChoice(n, {"NetMail", "a.zip", "result/", false, false, true, true});
  // The unsafe tags must each give a single level under Areas.
  ExpectChoice(n, {"A/../B", "a.zip", "Areas/A__B/", true, true, true, true});
  ExpectChoice(n, {"C:FOO", "a.zip", "Areas/C_FOO/", true, true, true, true});
  ExpectChoice(n, {"*", "a.zip", "Areas/_/", true, true, true, true});
  // Without a part to name a directory, the destination falls back to the result directory and
  // isn't redirected.
  ExpectChoice(n, {"...", "a.zip", "result/", false, false, true, true});
  n.run().Options.DestOverride = n.Path("over/");
  ExpectChoice(n, {"FIDO.SOFT.UTIL", "a.zip", "over/", true, true, true, true});
  // Nothing was made outside the root.
  EXPECT_FALSE(testkit::Exists(n.Path("B")));
  EXPECT_FALSE(testkit::Exists(n.Path("Areas/A")));
}

}  // namespace
