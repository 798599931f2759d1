/*
 * Writes lines through a 16-byte buffer, closes the file, reopens it to append, and compares the
 * resulting bytes.
 */
#include "common/text_stream.h"

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"

namespace {

TEST(TextStream, WritesCrLfLinesAndAppends) {
  testkit::TempDir dir;
  {
    TTextStream s(dir / "T.TXT", platform::OpenMode::kCreate, 16);
    // Longer than the buffer, so one line has to span several fillings.
    s.WriteLine("first line, longer than the buffer");
    s.WriteLine("");
    EXPECT_TRUE(s.Close());
  }
  {
    TTextStream s(dir / "T.TXT", platform::OpenMode::kAppend, 16);
    s.WriteLine("\xE0\xFE");
    EXPECT_TRUE(s.Close());
  }
  EXPECT_EQ(testkit::ReadFile(dir / "T.TXT"),
            "first line, longer than the buffer\r\n\r\n\xE0\xFE\r\n");
}

}  // namespace
