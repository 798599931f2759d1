/*
 * Posts a file in three sections, then merges them with all present, with a failing write and with
 * one section gone, comparing the merged bytes with the section files.
 */
#include "decoder/section_merge.h"

#include <filesystem>

#include "decoder/decode_test_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(DecodeTest, SectionCheckAndMerge) {
  std::unique_ptr<TIndexRecord> index = Post("FOO.BIN", Data(10000), 3);
  EXPECT_TRUE(CheckAllSectionsExist(*index));
  ASSERT_TRUE(MergeSections(*index));
  EXPECT_EQ(Console(), "Merging sections...Ok.\r\n");
  EXPECT_EQ(testkit::ReadFile(MergedSectionsPath()),
            ReadUue("0000_1.UUE") + ReadUue("0000_2.UUE") + ReadUue("0000_3.UUE"));

  // A merge that can't be written leaves nothing.
  env_.FailNth(platform::FaultOp::kWrite, 1);
  EXPECT_FALSE(MergeSections(*index));
  env_.FailNth(platform::FaultOp::kWrite, 0);
  // The line stays without its "Ok.", which is printed only once the merged file is kept.
  EXPECT_EQ(Console(), "Merging sections...");
  EXPECT_EQ(TempFiles(), Lines{});

  // The middle section goes, so the last merge shows that the sections on both sides of the gap
  // are still joined in order.
  std::filesystem::remove(UuePath("0000_2.UUE"));
  NewLog();
  EXPECT_FALSE(CheckAllSectionsExist(*index));
  EXPECT_NE(NewLog().find("! 13:04:05  Section not exist: " + UuePath("0000_2.UUE") + "\r\n"),
            std::string::npos);
  // Missing sections are passed over by the merge.
  ASSERT_TRUE(MergeSections(*index));
  EXPECT_EQ(testkit::ReadFile(MergedSectionsPath()), ReadUue("0000_1.UUE") + ReadUue("0000_3.UUE"));
}

}  // namespace
