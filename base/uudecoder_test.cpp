/*
 * Tests the uu decoder on texts built here and on the output of the uuencode and sum programs.
 * Most tests take one path: lines from EncodeLine or uuencode are written as section files into
 * dir_, DecodeFiles decodes them in order into one output with one check record, and the test
 * compares the bytes and the record's fields. The record carries state from one section file to
 * the next, so each case starts with a new one. The later tests split a text over several files,
 * run UuFileDecoder beside DecodeSectionFile, and move a text across the decoder's read block.
 */
#include "base/uudecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"

namespace {

// One uu line as sharutils writes it: a count character, groups of four,
// zero values as backquotes.
std::string EncodeLine(const std::string& bytes) {
  // Zero becomes a backquote: 60h less 20h is 40h, which the decoder masks with 3Fh back to 0. A
  // blank would decode alike, but at a line's end it would be trimmed and change the counted
  // length.
  auto ch = [](unsigned v) { return static_cast<char>(v == 0 ? '`' : v + 0x20); };
  // The count must fit six bits, so at most 63 bytes go into a line: 45 gives 4Dh, "M", and 63
  // gives 5Fh, "_".
  std::string line(1, ch(static_cast<unsigned>(bytes.size())));
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned b0 = static_cast<uint8_t>(bytes[i]);
    // A short last group is filled with zero bytes, which the count character leaves out: 20 bytes
    // make seven groups, 29 characters with the count, and one spare byte.
    unsigned b1 = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    unsigned b2 = i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0;
    line += ch(b0 >> 2);
    line += ch(((b0 << 4) | (b1 >> 4)) & 0x3F);
    line += ch(((b1 << 2) | (b2 >> 6)) & 0x3F);
    line += ch(b2 & 0x3F);
  }
  return line;
}

std::string Pattern(size_t n, int mul, int add) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * mul + add) & 0xFF);
  return s;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // The CR LF is two bytes, yet the decoder counts one for a line's end, so the part sizes
  // expected below are length + 1 per line.
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Decodes the given section files in order into one output, as callers do.
std::string DecodeFiles(const testkit::TempDir& dir, const std::vector<std::string>& names,
                        UuDecodeCheck& check, const UuDecodeOptions& options = {}) {
  std::string outPath = dir / "decoded.out";
  {
    platform::BufStream out(outPath, platform::OpenMode::kCreate, 49152);
    // The returned error is dropped on purpose of the tests with a missing file: decoding goes on
    // with the next name and the failure shows in the record.
    for (const auto& name : names) DecodeSectionFile(dir / name, out, check, options);
    // The stream must be closed before the file is read back, or bytes still in its buffer could
    // be missing from the result.
    EXPECT_TRUE(out.Close());
  }
  return testkit::ReadFile(outPath);
}

class UuDecoderTest : public ::testing::Test {
 protected:
  testkit::TempDir dir_;
};

TEST(SumRTest, MatchesBsdSumOfKnownBytes) {
  // "sum -r" of these 90 bytes, as coreutils prints it.
  std::string d = Pattern(90, 7, 3);
  EXPECT_EQ(SumR(0, d.data(), d.size()), 1894);
  // Continuing from a previous value is the same as one pass.
  uint16_t half = SumR(0, d.data(), 40);
  // The 16-bit sum is the whole state, so the 50 bytes left can start from what the first 40 gave.
  EXPECT_EQ(SumR(half, d.data() + 40, 50), 1894);
}

// The cases fill this by position, so a new field belongs at the end, with a default. fileOk
// defaults to false because a text with neither a backquote line nor a matching entire-file sum
// proves nothing.
struct DecodeCase {
  const char* name;
  std::vector<std::string> lines;
  bool startInData = false;
  bool tearline = true;
  std::string output;
  int32_t partSize;
  bool partOk = false;
  bool fileOk = false;
  uint16_t expPartSum = 0;
  int32_t expPartSize = 0;
};

TEST_F(UuDecoderTest, EdgeCases) {
  const std::string d1 = Pattern(90, 7, 3);  // "sum -r" 1894
  const std::string d2 = Pattern(20, 13, 1);
  const std::string begin = "begin 644 abc.txt";  // 17 characters
  const std::string m1 = EncodeLine(d1.substr(0, 45)), m2 = EncodeLine(d1.substr(45));
  const std::string short2 = EncodeLine(d2);
  // The sizes below rest on these lengths: 45 bytes are 15 groups, 1 + 60 characters, which is
  // also the length a headless "M" line must have to open a part.
  ASSERT_EQ(m1.size(), 61u);
  ASSERT_EQ(short2.size(), 29u);
  // Counts as 18 + 62 + 62 + 2 + 4 = 148: the begin line, two full data lines, the backquote and
  // "end", each with one for its line end.
  const std::vector<std::string> part = {begin, m1, m2, "`", "end"};
  // Adds lines behind "end", where the part is done: a sum line is still read there, but another
  // begin line stops the reading.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> v = part;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // Brings the 61 characters of m1 to 128, the longest line the decoder looks at; one more blank
  // makes 129 and the line is skipped before it is trimmed.
  const std::string blanks67(67, ' ');

  // Where a second begin line stops the reading, the sum line behind it is never seen, so the
  // backquote alone makes the file Ok. After "table" the part is not done, so a later begin line
  // is accepted and sets PartSize back to 0, giving 18 + 30 + 4, while the output keeps the 45
  // bytes decoded before.
  const std::vector<DecodeCase> cases = {
      {"part of 148 bytes, backquote and no sum line", part, false, true, d1, 148, false, true},
      {"section sum line", with({"sum -r/size 12345/148 section (from \"begin\" to \"end\")"}),
       false, true, d1, 148, true, false, 12345, 148},
      {"section sum line with another size",
       with({"sum -r/size 12345/147 section (from \"begin\" to \"end\")"}), false, true, d1, 148,
       false, false, 12345, 147},
      {"entire sum line that matches", with({"sum -r/size 1894/90 entire input file"}), false, true,
       d1, 148, false, true},
      {"entire sum line with another sum", with({"sum -r/size 4660/90 entire input file"}), false,
       true, d1, 148},
      {"entire sum line with another size", with({"sum -r/size 1894/91 entire input file"}), false,
       true, d1, 148},
      {"second begin line stops reading",
       with({"begin 644 two.bin", short2, "`", "end", "sum -r/size 1/1 entire input file"}), false,
       true, d1, 148, false, true},
      {"begin after a sum line stops reading",
       {begin, m1, "sum -r/size 7/80 section (from \"begin\" to \"end\")", "begin 644 two.bin", short2, "end"}, false, true,
       d1.substr(0, 45), 80, true, false, 7, 80},
      {"table ends the part undone, a later begin starts anew",
       {begin, m1, "table", short2, "begin 644 two.bin", short2, "end"}, false, true,
       d1.substr(0, 45) + d2, 18 + 30 + 4},
      {"start in data decodes bare lines", {short2, short2}, true, true, d2 + d2, 60},
      {"bare short lines outside a part are text", {short2, short2}, false, true, "", 0},
      {"headless 61-character M line", {"some words", m1, m2, "end"}, false, true, d1, 62 + 62 + 4},
      {"60-character M line is text", {m1.substr(0, 60), short2}, false, true, "", 0},
      {"headless part needs the tearline switch", {m1, m2}, false, false, "", 0},
      {"tearline ends a part, outside one it is text",
       {"--- before", begin, m1, "--- GoldED 3.0", short2, "end"}, false, true, d1.substr(0, 45),
       18 + 62},
      {"tearline switch off keeps the part open", {begin, m1, "--- x", short2, "end"}, false, false,
       d1.substr(0, 45) + d2, 18 + 62 + 30 + 4},
      {"128 characters before trimming decode", {begin, "  " + m1 + std::string(65, ' '), "end"},
       false, true, d1.substr(0, 45), 18 + 62 + 4},
      {"129 characters are ignored", {begin, m1 + blanks67 + " ", "end"}, false, true, "", 18 + 4},
      {"backquote lines count, double backquote too", {begin, short2, "``", "end"}, false, true, d2,
       18 + 30 + 3 + 4, false, true},
      {"a line with a character above 60h is text", {begin, short2 + "a", "end"}, false, true, "",
       18 + 4},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UuDecodeOptions options{c.startInData, c.tearline};
    testkit::WriteFile(dir_ / "s.uue", JoinLines(c.lines));
    UuDecodeCheck check;
    std::string out = DecodeFiles(dir_, {"s.uue"}, check, options);
    EXPECT_EQ(out, c.output);
    EXPECT_EQ(check.FileSize, static_cast<int32_t>(c.output.size()));
    EXPECT_EQ(check.PartSize, c.partSize);
    // PartOk compares sizes alone, so the 12345 in the section sum lines need not be the sum of
    // the part; it only has to arrive in ExpPartSum.
    EXPECT_EQ(check.PartOk, c.partOk);
    EXPECT_EQ(check.FileOk, c.fileOk);
    EXPECT_EQ(check.ExpPartSum, c.expPartSum);
    EXPECT_EQ(check.ExpPartSize, c.expPartSize);
  }
}

TEST_F(UuDecoderTest, LineCountsBeyondItsCharactersOrAbove45) {
  // "M" announces 45 bytes but only two groups follow: the rest are zeros.
  std::string six = EncodeLine("abcdef");
  // The line has 9 characters where 45 bytes need 61, so the decoder takes its byte-by-byte way,
  // in which characters past the end count as zero.
  std::string line = "M" + six.substr(1);
  // "_" announces 63 bytes: only 45 are ever taken from a line.
  std::string full = EncodeLine(Pattern(63, 5, 9));
  full[0] = '_';
  testkit::WriteFile(dir_ / "s.uue", JoinLines({"begin 644 x", line, full, "end"}));
  UuDecodeCheck check;
  std::string out = DecodeFiles(dir_, {"s.uue"}, check);
  // Six real bytes and 39 zeros fill the first 45; the second line gives the first 45 of its 63
  // bytes.
  EXPECT_EQ(out, "abcdef" + std::string(39, '\0') + Pattern(45, 5, 9));
  EXPECT_EQ(check.FileSize, 90);
}

TEST_F(UuDecoderTest, SumFiguresAndTheirAbsence) {
  struct Case {
    const char* line;
    uint16_t sum;
    int32_t size;
  };
  // Figures wrap at the width of their field: 70000 becomes 4464 in 16 bits, and 5000000000
  // becomes 705032704 in 32.
  const std::vector<Case> cases = {
      {"sum -r/size 7/9 section (from \"begin\" to \"end\")", 7, 9},
      {"sum -r/size 70000/5000000000 section (from \"begin\" to \"end\")", 70000 & 0xFFFF,
       static_cast<int32_t>(5000000000ULL & 0xFFFFFFFF)},
      {"sum -r/size 12 section (from \"begin\" to \"end\")", 12, 99},  // no second figure: size stays
      {"sum -r section (from \"begin\" to \"end\")", 55, 99},          // none at all: both stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testkit::WriteFile(dir_ / "s.uue", JoinLines({c.line}));
    UuDecodeCheck check;
    // Start values that no line below contains, so a figure left alone can be told from one that
    // was read.
    check.ExpPartSum = 55;
    check.ExpPartSize = 99;
    DecodeFiles(dir_, {"s.uue"}, check);
    EXPECT_EQ(check.ExpPartSum, c.sum);
    EXPECT_EQ(check.ExpPartSize, c.size);
  }
}

TEST_F(UuDecoderTest, MissingFileFailsTheCheckWithoutStopping) {
  UuDecodeCheck check;
  // Set beforehand, so that the false expected below must come from the failed open and not from
  // the record's default.
  check.FileOk = true;
  std::string out = DecodeFiles(dir_, {"nothere.uue"}, check);
  EXPECT_FALSE(check.FileOk);
  EXPECT_EQ(out, "");
}

// A section that could not be read leaves the file short: neither a later
// backquote end nor an entire-file sum over what did arrive makes it Ok.
TEST_F(UuDecoderTest, AnUnreadSectionKeepsTheFileFailedWhateverComesAfter) {
  const std::string bytes = Pattern(90, 7, 3);
  const std::string line = EncodeLine(bytes.substr(0, 45));
  const std::string line2 = EncodeLine(bytes.substr(45));
  const uint16_t sum = SumR(0, bytes.data(), bytes.size());
  // Neither text has a begin line; the 61-character "M" line opens the part, as the tearline
  // switch is on by default.
  const std::vector<std::pair<const char*, std::string>> lasts = {
      {"backquote end, no sum line", JoinLines({line, line2, "`", "end"})},
      {"entire sum over what arrived",
       JoinLines({line, line2, "`", "end",
                  "sum -r/size " + std::to_string(sum) + "/90 entire input file"})},
  };
  for (const auto& [what, text] : lasts) {
    SCOPED_TRACE(what);
    testkit::WriteFile(dir_ / "last.uue", text);
    UuDecodeCheck whole;  // the same section alone is Ok: the text itself is sound
    DecodeFiles(dir_, {"last.uue"}, whole);
    ASSERT_TRUE(whole.FileOk);
    UuDecodeCheck check;
    // The failed open sets ReadFailed, and decoding never clears it. Both ways to FileOk test it,
    // so the second text fails although its sum and size match.
    DecodeFiles(dir_, {"nothere.uue", "last.uue"}, check);
    EXPECT_FALSE(check.FileOk);
    EXPECT_TRUE(check.ReadFailed);
  }
}

TEST_F(UuDecoderTest, HostileBytesNeverBreakTheDecoder) {
  // Random lines built from the characters the decoder cares about.
  std::mt19937 rng(1234);
  // Holds the letters of "begin", "sum", "table" and "end" but for the d, besides line ends,
  // control bytes and FFh. A text is read at most up to its first 1Ah.
  const std::string alphabet = "M`! _abegin sumtable-\x1a\r\n\t\x01\xff";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    size_t n = rng() % 3000;
    for (size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    testkit::WriteFile(dir_ / "s.uue", text);
    UuDecodeOptions options;
    // Even rounds decode bare lines from the start; odd ones need a line that opens a part.
    options.StartInData = round % 2 == 0;
    UuDecodeCheck check;
    std::string out = DecodeFiles(dir_, {"s.uue"}, check, options);
    // FileSize is added up line by line while the bytes go through the stage buffer, so the two
    // agree only if nothing is lost or written twice.
    ASSERT_EQ(check.FileSize, static_cast<int32_t>(out.size()));
  }
}

// Splits sharutils output into section files the way multi-part posts look:
// message text around each part, a "section" line or a bare M line opening
// the later parts (bare on every other one), a tearline closing every part.
std::vector<std::string> SplitIntoSections(const testkit::TempDir& dir,
                                           const std::vector<std::string>& uuLines, int parts,
                                           const std::string& entireSumLine) {
  std::vector<std::string> names;
  // Rounded up, so the last parts may be short or absent: 5 lines in 4 parts give 2, 2 and 1, and
  // the loop stops before the fourth.
  size_t per = (uuLines.size() + parts - 1) / parts;
  for (int p = 0; p < parts; ++p) {
    size_t from = p * per, to = std::min(uuLines.size(), from + per);
    if (from >= to) break;
    std::vector<std::string> lines = {"\xfe Generated by VELDRIM/DPMI v1.5", "* File: x.bin",
                                      "", "hello, this is part " + std::to_string(p + 1), ""};
    // Without a "section" line a part opens only on a full "M" line, so the third and fifth parts
    // are bare only if they start with one. A bare start sets PartSize back to 0; a "section" line
    // lets it run on.
    bool bareStart = p > 0 && uuLines[from].size() == 61 && uuLines[from][0] == 'M' && p % 2 == 0;
    if (p > 0 && !bareStart)
      lines.push_back("section " + std::to_string(p + 1) + " of uuencode 5.25 of file x.bin");
    lines.insert(lines.end(), uuLines.begin() + from, uuLines.begin() + to);
    // Tested by position and not by part number, since the last part made may come before the
    // number asked for.
    if (to == uuLines.size()) lines.push_back(entireSumLine);
    lines.push_back("--- GoldED+/LNX 1.1.5");
    lines.push_back(" * Origin: somewhere (2:5020/1)");
    names.push_back("part" + std::to_string(p + 1) + ".uue");
    testkit::WriteFile(dir / names.back(), JoinLines(lines));
  }
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // A last line without its LF is kept; an LF at the very end adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(UuDecoderTest, SharutilsFilesSplitIntoSectionsDecodeExactly) {
  REQUIRE_PEERS("uuencode", "sum");
  std::mt19937 rng(20261231);
  // Sizes around the 45 bytes of a full line, an empty file, and larger ones that end within a
  // line.
  const std::vector<size_t> sizes = {0, 1, 44, 45, 46, 8192, 65535, 123457, 200 * 1024};
  for (size_t i = 0; i < sizes.size(); ++i) {
    size_t size = sizes[i];
    // Gives 1 to 5 parts in turn. For 45 bytes, the four lines of uuencode fall into four files,
    // so one holds just the backquote line and one just "end".
    int parts = 1 + static_cast<int>(i % 5);
    SCOPED_TRACE("size " + std::to_string(size) + ", parts " + std::to_string(parts));
    std::string data(size, '\0');
    for (auto& b : data) b = static_cast<char>(rng());
    testkit::WriteFile(dir_ / "x.bin", data);

    auto enc = testkit::RunProcess("uuencode", {dir_ / "x.bin", "x.bin"});
    ASSERT_EQ(enc.exitCode, 0) << enc.out;
    auto sum = testkit::RunProcess("sum", {"-r", dir_ / "x.bin"});
    ASSERT_EQ(sum.exitCode, 0) << sum.out;
    // Takes the first figure of the output and stops at the blank behind it; leading zeros are
    // read as decimal.
    int expectedSum = std::stoi(sum.out);

    std::string entire = "sum -r/size " + std::to_string(expectedSum) + "/" +
                         std::to_string(size) + " entire input file";
    auto names = SplitIntoSections(dir_, SplitLines(enc.out), parts, entire);
    UuDecodeCheck check;
    std::string out = DecodeFiles(dir_, names, check);
    // Compared as a bool so that a failure prints the size and not the binary data.
    EXPECT_TRUE(out == data) << "decoded " << out.size() << " bytes";
    EXPECT_EQ(check.FileSum, expectedSum);
    EXPECT_EQ(check.FileSize, static_cast<int32_t>(size));
    EXPECT_EQ(check.FileCrc, Crc32(data.data(), data.size()));
    EXPECT_TRUE(check.FileOk);

    // One decoder over all the section files, as decode runs it, agrees.
    UuDecodeCheck whole;
    {
      platform::BufStream output(dir_ / "whole.out", platform::OpenMode::kCreate);
      UuFileDecoder decoder(output);
      for (const auto& name : names) EXPECT_EQ(decoder.Section(dir_ / name), platform::kDosOk);
      // Check waits for the summing thread, so the sums cover every section. The record is copied
      // because the reference points into the decoder, which ends with this block.
      whole = decoder.Check();
      EXPECT_TRUE(output.Close());
    }
    EXPECT_TRUE(testkit::ReadFile(dir_ / "whole.out") == data);
    EXPECT_EQ(whole.FileSum, check.FileSum);
    EXPECT_EQ(whole.FileCrc, check.FileCrc);
    EXPECT_EQ(whole.FileSize, check.FileSize);
    EXPECT_EQ(whole.PartSize, check.PartSize);
    EXPECT_EQ(whole.FileOk, check.FileOk);
  }
}

// Text of exactly n bytes that is no uu-code: lines of x, then one short
// line (a bare LF when one byte is left).
std::string Filler(size_t n) {
  std::string text;
  // Each full line is 98 + 2 = 100 bytes. An x is 78h, above the 60h limit of uu characters, so no
  // line can decode.
  for (; n >= 100; n -= 100) text += std::string(98, 'x') + "\r\n";
  if (n == 1) text += "\n";
  if (n >= 2) text += std::string(n - 2, 'x') + "\r\n";
  return text;
}

TEST_F(UuDecoderTest, LinesAcrossTheReadBlocksDecodeAsWithinOne) {
  // The decoder reads 256 KB at a time; whatever byte of the text the
  // second block starts with, the text decodes as a small one does.
  constexpr size_t kBlock = 256 << 10;
  const std::string data = Pattern(4500, 13, 7);
  // The 300 characters exceed the 255 at which a line is cut, so a block edge inside them tests
  // the cut on a carried line.
  std::vector<std::string> lines = {std::string(300, 'y'), "begin 644 x.bin"};
  for (size_t i = 0; i < data.size(); i += 45) lines.push_back(EncodeLine(data.substr(i, 45)));
  lines.push_back("`");
  lines.push_back("end");
  const std::string crlf = JoinLines(lines);
  std::string lf, cr;
  for (const auto& l : lines) lf += l + "\n", cr += l + "\r";

  testkit::WriteFile(dir_ / "small.uue", crlf);
  UuDecodeCheck small;
  ASSERT_TRUE(DecodeFiles(dir_, {"small.uue"}, small) == data);
  ASSERT_TRUE(small.FileOk);

  // A full data line takes 61 + 2 = 63 bytes here, so firstData + 62 is the LF of the first one
  // and firstData + 63 * 5 the start of the sixth. With LF or CR alone a line takes 62.
  const size_t firstData = crlf.find("\r\nM") + 2;  // the first data line
  struct Case {
    const char* name;
    const std::string* text;
    size_t atBlock;  // the byte of the text that starts the second block
  } cases[] = {
      {"between CR and LF", &crlf, firstData + 62},
      {"at a line's start", &crlf, firstData + 63 * 5},
      {"inside a data line", &crlf, firstData + 63 * 7 + 30},
      {"inside a line of more than 255", &crlf, 150},
      {"LF lines, inside a data line", &lf, lf.find("\nM") + 1 + 62 * 3 + 20},
      {"CR lines, after a CR", &cr, cr.find("\rM") + 1 + 62 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler puts byte atBlock of the text at offset kBlock. For atBlock 150 it is 261994
    // bytes: 2619 lines of 100 and one of 94.
    testkit::WriteFile(dir_ / "big.uue", Filler(kBlock - c.atBlock) + *c.text);
    UuDecodeCheck check;
    EXPECT_TRUE(DecodeFiles(dir_, {"big.uue"}, check) == data);
    EXPECT_EQ(check.FileSize, small.FileSize);
    EXPECT_EQ(check.FileSum, small.FileSum);
    // Equal for all three kinds of line end, as a line counts its length + 1 whatever ended it,
    // and the filler stands before the begin line.
    EXPECT_EQ(check.PartSize, small.PartSize);
    EXPECT_TRUE(check.FileOk);
  }
}

}  // namespace
