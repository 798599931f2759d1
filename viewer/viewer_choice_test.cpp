/*
 * Checks the macro expansion and argument splitting as plain functions, and the viewer list by
 * running its dialog on the in-memory screen.
 */
#include "viewer/viewer_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tui/backend.h"
#include "tests/testkit/testkit.h"
#include "viewer/viewer_app_test_fixture.h"
#include "viewer/viewer_ext.h"
#include "viewer/viewer_setup.h"

namespace {

using namespace tui;

TEST(ViewerMacrosTest, ExpandEachMacro) {
  const testkit::TextCase<> cases[] = {
      {"", "/t/dir/TEMPFILE.$$$"},
      {"!.!", "/t/dir/TEMPFILE.$$$"},
      {"!", "TEMPFILE"},
      {"-d !\\ x", "-d /t/dir x"},
      {"!!!:", "!/t"},
      {"a!b", "aTEMPFILEb"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandViewerMacros(c.in, "/t/dir/TEMPFILE.$$$"), c.want) << c.in;
  // A file in the root of a drive keeps the separator in its directory, unlike /t/dir above.
  EXPECT_EQ(ExpandViewerMacros("!\\", "C:\\X.ZIP"), "C:\\");
  // Never cut to a DOS length.
  const std::string longName = "/" + std::string(300, 'a') + ".txt";
  EXPECT_EQ(ExpandViewerMacros("!.!", longName), longName);
}

TEST(ViewerMacrosTest, AHostileNameStaysOneArgument) {
  // The name itself holds a blank, quotes and a "!", which must come through unchanged because
  // inserted text is not scanned for macros again.
  const std::string name = "/tmp/A B&'$(X)'!.ZIP";
  EXPECT_EQ(ViewerCommandArgs("-v !.! --", name), (std::vector<std::string>{"-v", name, "--"}));
  EXPECT_EQ(ViewerCommandArgs("", name), (std::vector<std::string>{name}));
}

class ViewerChoiceTest : public TViewerAppFixture<> {
 protected:
  void SetUp() override {
    BeginViewerTest();
    ViewerSetup = TViewerSetup();
    StartApp();
  }
};

TEST_F(ViewerChoiceTest, ManualSelectionListsEachViewerOnce) {
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ZIP", "unzip", "-l"));
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("TXT", "less", "!.!"));
  ViewerExtTable.push_back(std::make_unique<TViewerExtItem>("ARJ", "unzip", "-x"));
  // The keys are queued beforehand because SelectViewer returns only when its dialog has ended.
  // Down moves from less in row 0 to unzip in row 1.
  backend_.Key(kbDown);
  backend_.Key(kbEnter);
  std::string viewer, params;
  SelectViewer("FILE.ZIP", &viewer, &params);
  EXPECT_TRUE(backend_.Showed("Select viewer for 'FILE.ZIP'"));
  EXPECT_EQ(viewer, "unzip");  // sorted: less, unzip (the first line naming it)
  // The ZIP line comes before the ARJ line in the table, so its "-l" wins over "-x".
  EXPECT_EQ(params, "-l");
  EXPECT_EQ(ViewerSetup.LastViewer, 1);
  ViewerExtTable.clear();
  // With an empty table the call returns before any dialog opens, so no keys are needed, and the
  // "unzip" left from the first call must be cleared.
  SelectViewer("FILE.ZIP", &viewer, &params);
  EXPECT_EQ(viewer, "");
}

}  // namespace
