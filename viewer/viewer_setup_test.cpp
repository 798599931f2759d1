/*
 * Checks the viewer's setup from three sides: its exact byte form, its way to disk and back, and
 * the defaults taken from the environment, then the table that picks a viewer by file extension.
 * The tests work on the globals ViewerSetup and ViewerExtTable, so those that change them keep a
 * copy of the setup, write into a temporary directory and put the copy back at their end.
 * Environment variables belong to the whole process too and are set anew for each case.
 */
#include "viewer/viewer_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/env.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/testkit.h"
#include "viewer/viewer_ext.h"

namespace {

// Lowest byte first, whatever the host's byte order: Le(0x10A5) gives A5 10 00 00.
std::string Le(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// s must fit the capacity: a longer one would make capacity - s.size() wrap round to a huge count.
// Str("vi", 128) takes 129 bytes: the length 2, two letters and 126 zeros.
std::string Str(const std::string& s, size_t capacity) {
  return std::string(1, static_cast<char>(s.size())) + s + std::string(capacity - s.size(), '\0');
}

TEST(ViewerSetupTest, DefaultSetupGoldenBytes) {
  // The explicit length 4 is needed because the literal begins with zero bytes, where a plain C
  // string would end.
  std::string want = std::string("\0\0\0\x15", 4) + "\x01\xFF" + std::string(1, '\0') +
                     std::string(4, '\0') + Le(0x10A5) + Le(7) + Le(0) + Str("", 255) +
                     std::string(1, '\0') + Le(3) + Str("SysOp", 50) + Str("REQUEST.TPL", 128) +
                     Str("", 128) + std::string(2, '\0') + std::string(1, '\0') + Le(0) + Le(4) +
                     Str("decode", 128) + Str("Fettle", 128) + Str("less", 128) +
                     Str("vi", 128) + Str("vcview.ext", 128) + Le(7);
  ASSERT_EQ(want.size(), kSetupFileSize);
  EXPECT_EQ(SetupToBytes(TViewerSetup()), want);
}

// A node without a setup file: the programs by their Linux names, the
// message viewer and editor as the user's environment names them, Debian's
// editor alternative when one is installed (Glimmer's directory or PATH).
TEST(ViewerSetupTest, DefaultProgramsFollowTheEnvironment) {
  testkit::TempDir dir;
  for (const char* d : {"home", "bin", "empty"}) std::filesystem::create_directory(dir / d);
  testkit::WriteFile(dir / "home/editor", "#!/bin/sh\n");
  testkit::WriteFile(dir / "bin/editor", "#!/bin/sh\n");
  for (const char* f : {"home/editor", "bin/editor"})
    std::filesystem::permissions(dir / f, std::filesystem::perms::owner_all);
  struct Case {
    const char *pager, *visual, *editor, *home, *path;
    const char *wantViewer, *wantEditor;
  } cases[] = {
      {nullptr, nullptr, nullptr, "empty", "empty", "less", "vi"},
      {"less -R", "nano", "vim", "empty", "empty", "less -R", "nano"},
      {"most", nullptr, "vim -u NONE", "home", "bin", "most", "vim -u NONE"},
      {"", "", "", "home", "empty", "less", "editor"},  // empty counts as unset
      {nullptr, nullptr, nullptr, "empty", "bin", "less", "editor"},
  };
  // A copy, since the pointer from getenv may no longer hold once setenv changes PATH.
  const std::string savedPath = getenv("PATH");
  for (const Case& c : cases) {
    for (auto [name, value] : {std::pair{"PAGER", c.pager}, {"VISUAL", c.visual}, {"EDITOR", c.editor}}) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
    setenv("PATH", (dir / c.path).c_str(), 1);
    testkit::CaptureEnv env(false, dir / (std::string(c.home) + "/"));
    platform::Env* old = platform::SetEnv(&env);
    const TViewerSetup s = DefaultViewerSetup();
    // Put back before the checks, so the global doesn't point at env after this round of the loop
    // destroys it.
    platform::SetEnv(old);
    EXPECT_EQ(s.MsgViewer, c.wantViewer) << c.wantEditor;
    EXPECT_EQ(s.Editor, c.wantEditor) << c.wantViewer;
    EXPECT_EQ(s.DecodeProgram, "decode");
    EXPECT_EQ(s.RepairTool, "Fettle");
  }
  setenv("PATH", savedPath.c_str(), 1);
  for (const char* name : {"PAGER", "VISUAL", "EDITOR"}) unsetenv(name);
}

TEST(ViewerSetupTest, RoundTripThroughTheFile) {
  testkit::TempDir dir;
  TViewerSetup saved = ViewerSetup;
  ViewerSetup = TViewerSetup();
  ViewerSetup.SortBy = 3;
  ViewerSetup.Options = 0x0001;  // a stored setup keeps its bits
  ViewerSetup.DecodeDir = std::string(300, 'd');  // cut to the field
  ViewerSetup.UserName = "Ivan \x88\xA2\xA0\xAD";
  ViewerSetup.Spare = 0xBEEF;
  ViewerSetup.AgeDays = -5;
  ViewerSetup.DisplayOptions = 0x1F;
  std::string path = dir / "GLIMMER.STP";
  ASSERT_TRUE(SaveSetup(path));
  EXPECT_EQ(testkit::ReadFile(path).size(), kSetupFileSize);
  TViewerSetup written = ViewerSetup;
  ViewerSetup = TViewerSetup();
  EXPECT_FALSE(LoadSetup(path));  // the file was there
  // written still holds all 300 letters of DecodeDir while the loaded setup holds 255. Their bytes
  // agree because SetupToBytes cuts the string to its field, so the comparison is made on the file
  // form and not on the structs.
  EXPECT_EQ(SetupToBytes(ViewerSetup), SetupToBytes(written));
  EXPECT_EQ(ViewerSetup.Options, 1);
  EXPECT_EQ(ViewerSetup.DecodeDir, std::string(255, 'd'));
  EXPECT_EQ(ViewerSetup.UserName, "Ivan \x88\xA2\xA0\xAD");
  EXPECT_EQ(ViewerSetup.AgeDays, -5);
  ViewerSetup = saved;
}

TEST(ViewerSetupTest, MissingWrongMarkShortAndDamagedFiles) {
  testkit::TempDir dir;
  TViewerSetup saved = ViewerSetup;
  ViewerSetup = TViewerSetup();
  EXPECT_TRUE(LoadSetup(dir / "none.stp"));
  EXPECT_EQ(ViewerSetup.Options, 0x10A5);

  TViewerSetup changed;
  changed.SortBy = 4;
  changed.Options = 2;
  changed.ExtFile = "my.ext";
  std::string bytes = SetupToBytes(changed);

  std::string wrongMark = bytes;
  wrongMark[3] = 0x16;
  testkit::WriteFile(dir / "wrong.stp", wrongMark);
  // False here means only that a file was found, not that it was taken. SortBy below is still 1
  // and not the 4 stored in the file, which shows that the wrong mark left the setup alone.
  EXPECT_FALSE(LoadSetup(dir / "wrong.stp"));
  EXPECT_EQ(ViewerSetup.SortBy, 1);

  // Cut inside Confirmations: SortBy .. Options are taken, the rest stays.
  TViewerSetup partial;
  // Options takes bytes 11 to 14 and Confirmations 15 to 18, so 17 bytes hold the first whole and
  // only two bytes of the second.
  ASSERT_TRUE(SetupFromBytes(bytes.substr(0, 17), &partial));
  EXPECT_EQ(partial.SortBy, 4);
  EXPECT_EQ(partial.Options, 2);
  EXPECT_EQ(partial.Confirmations, 7);
  EXPECT_EQ(partial.ExtFile, "vcview.ext");
  // Three bytes can't hold the four-byte mark.
  EXPECT_FALSE(SetupFromBytes(bytes.substr(0, 3), &partial));

  // A length byte past its field's capacity is cut to it; junk past the
  // length is not read.
  std::string damaged = bytes;
  damaged[284] = static_cast<char>(200);  // UserName, capacity 50
  // The name's text takes bytes 285 to 334. "SysOp" fills the first five, the x's the other 45,
  // and byte 335 is already the length of TemplateFile, which must stay as it is.
  std::fill(damaged.begin() + 290, damaged.begin() + 335, 'x');
  TViewerSetup fromDamaged;
  ASSERT_TRUE(SetupFromBytes(damaged, &fromDamaged));
  EXPECT_EQ(fromDamaged.UserName.size(), 50u);
  EXPECT_EQ(fromDamaged.TemplateFile, "REQUEST.TPL");
  ViewerSetup = saved;
}

TEST(ViewerSetupTest, ExtensionLines) {
  // The cases show the rules of a line: the colon is optional, the extension is upper-cased and
  // cut to three characters ("JPEGS" gives "JPE"), the viewer keeps its case, and outer blanks are
  // dropped. An extension alone still makes an entry, with an empty viewer.
  struct Case {
    const char* line;
    const char* ext;
    const char* viewer;
    const char* params;
  } cases[] = {
      {"zip: /usr/bin/Unzip -l -v", "ZIP", "/usr/bin/Unzip", "-l -v"},
      {"  JPEGS  feh  %s ", "JPE", "feh", "%s"},
      {"txt less", "TXT", "less", ""},
      {"gif", "GIF", "", ""},
  };
  for (const Case& c : cases) {
    auto item = ParseViewerExtLine(c.line);
    ASSERT_TRUE(item) << c.line;
    EXPECT_EQ(item->Ext, c.ext) << c.line;
    EXPECT_EQ(item->Viewer, c.viewer) << c.line;
    EXPECT_EQ(item->Params, c.params) << c.line;
  }
  EXPECT_FALSE(ParseViewerExtLine("  ; comment"));
  EXPECT_FALSE(ParseViewerExtLine("   "));
}

TEST(ViewerSetupTest, ViewerForFileByExtension) {
  testkit::TempDir dir;
  TViewerSetup saved = ViewerSetup;
  ViewerSetup.ExtFile = dir / "vcview.ext";
  ViewerSetup.MsgViewer = "less";
  // Of the three lines only two make entries, as the first is a comment. The CR of each line end
  // must not stay in the parameters: "-F" is expected without it.
  testkit::WriteFile(dir / "vcview.ext", "; viewers\r\nzip: unzip -l\r\nGIF feh -F\r\n");
  ViewerExtTable.clear();
  LoadViewerExtensions();
  ASSERT_EQ(ViewerExtTable.size(), 2u);
  std::string viewer, params;
  FindViewerForFile("/srv/files/Photo.gif", &viewer, &params);
  EXPECT_EQ(viewer, "feh");
  EXPECT_EQ(params, "-F");
  // A name without an extension falls back to the message viewer. The strings still hold "feh" and
  // "-F" from the call before, so the empty params show that both are written anew.
  FindViewerForFile("README", &viewer, &params);
  EXPECT_EQ(viewer, "less");
  EXPECT_EQ(params, "");
  // A missing file keeps the table.
  ViewerSetup.ExtFile = dir / "gone.ext";
  LoadViewerExtensions();
  EXPECT_EQ(ViewerExtTable.size(), 2u);
  ViewerExtTable.clear();
  ViewerSetup = saved;
}

}  // namespace
