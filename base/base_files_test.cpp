/*
 * Checks the directory search against real files in a temporary folder: mask matching in any case,
 * the caller's extra name test, read-only files and directories. One set of files serves all the
 * cases, so a file added to it must be weighed against each mask.
 */
#include "base/base_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/index_record.h"
#include "common/strings.h"
#include "tests/testkit/testkit.h"

namespace {

// Sorted because the order in which a directory lists its files isn't fixed.
std::vector<std::string> RealNames(const std::vector<platform::FindEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.realName);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BaseFiles, ListsWhatTheMaskAndTestAdmitAsSpelledOnDisk) {
  testkit::TempDir dir;
  for (const char* name : {"0001_FOO.J00", "0002_bar.j1f", "PHOTO.JPG", "0003_BAZ.D00",
                           "NOTES.DOC", "0004_RO.J01", "0004_RO.UUE"})
    testkit::WriteFile(dir / name, "x");
  std::filesystem::create_directory(dir / "0005_DIR.J02");
  // Without write permission the file counts as read-only, yet the cases below expect it in the
  // results.
  std::filesystem::permissions(dir / "0004_RO.J01", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read);
  // Joining an empty name leaves the trailing separator, which ListBaseFiles needs because it
  // simply appends the mask to the folder.
  const std::string base = dir / "";

  struct {
    const char* mask;
    bool (*wanted)(const std::string&);
    std::vector<std::string> names;
  } cases[] = {
      // The mask matches in any case; PHOTO.JPG passes "*.J??" but is no index.
      {"*.J??", IsIndexFileName, {"0001_FOO.J00", "0002_bar.j1f", "0004_RO.J01"}},
      {"*.j??", nullptr, {"0001_FOO.J00", "0002_bar.j1f", "0004_RO.J01", "PHOTO.JPG"}},
      {"*.D??", IsDupeFileName, {"0003_BAZ.D00"}},
      {"0004_*.*", nullptr, {"0004_RO.J01", "0004_RO.UUE"}},
      {"*.Q??", nullptr, {}},
  };
  for (const auto& c : cases) {
    const std::vector<platform::FindEntry> found = ListBaseFiles(base, c.mask, c.wanted);
    EXPECT_EQ(RealNames(found), c.names) << c.mask;
    // name is the upper-case form and realName the spelling on disk: 0002_BAR.J1F against
    // 0002_bar.j1f.
    for (const auto& e : found) EXPECT_EQ(e.name, UpperStr(e.realName)) << c.mask;
  }
  // A directory under an index name only when asked for.
  EXPECT_EQ(RealNames(ListBaseFiles(base, "0005_*.*", nullptr)), std::vector<std::string>{});
  EXPECT_EQ(RealNames(ListBaseFiles(base, "0005_*.*", nullptr,
                                    platform::kAttrArchive | platform::kAttrDirectory)),
            std::vector<std::string>{"0005_DIR.J02"});
  EXPECT_TRUE(ListBaseFiles(dir / "missing/", "*.J??", IsIndexFileName).empty());
}

}  // namespace
