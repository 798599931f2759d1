// Writes a small seed corpus for every fuzz target, made by our own
// builders: make_fuzz_seeds <dir> creates <dir>/<target>/seed-N files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/testkit/pkt_builder.h"

namespace fs = std::filesystem;

// Numbers the files from 0 in list order. A seed whose file can't be opened is skipped but still
// uses up its number.
static void Put(const std::string& dir, const std::vector<std::string>& seeds) {
  fs::create_directories(dir);
  int n = 0;
  for (const auto& s : seeds) {
    FILE* f = std::fopen((dir + "/seed-" + std::to_string(n++)).c_str(), "wb");
    if (!f) continue;
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
  }
}

// A file that can't be opened gives the same empty string as an empty one.
static std::string Slurp(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// Goes through TIndexRecord's own Store, so the seed has the format that Load reads. The temporary
// file lies in dir itself, outside the target folders, and is removed once its bytes are read.
static std::string IndexSeed(const std::string& dir, int sections, bool dupe) {
  TIndexRecord rec("FOO.ZIP", "FOO.J00", 7);
  rec.Area = "UUE.TEST";
  rec.MsgFrom = "Poster";
  rec.MsgTo = "All";
  rec.Comment = "foo.zip";
  rec.MsgDate = "31 Dec 26  07:43:08";
  rec.TotalSections = sections;
  for (int i = 1; i <= sections; ++i) {
    // With sections = 3 the last-section argument is true only for i = 3, and the final argument
    // runs 4001, 4002, 4003; with 0 the loop adds nothing.
    TSectionRecord* s = rec.AddSection("0007_" + std::to_string(i) + ".UUE", i, i == sections,
                                       0x5A9F3C21, 1234, 4000 + i);
    if (dupe && i == 1) s->AddDupe("0007_1.D00", 1, false, 0x5A9F3C22, 4321);
  }
  std::string path = dir + "/tmp.j00";
  {
    // The inner block closes the stream before Slurp opens the same path; otherwise buffered bytes
    // could be missing from the seed.
    platform::BufStream out(path, platform::OpenMode::kCreate, 4096);
    rec.Store(out);
    out.Close();
  }
  std::string bytes = Slurp(path);
  fs::remove(path);
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <dir>\n");
    return 2;
  }
  std::string root = argv[1];
  fs::create_directories(root);
  using namespace testkit;

  std::string section1 = "section 1 of file foo.zip  < uuencode by Veldrim >\r\r" +
                         UueSection("foo.zip", std::string(100, 'x'));
  PktMessageSpec echo;
  echo.subject = "foo.zip [1/1]";
  echo.text = EchoText("UUE.TEST", "2:5020/1 5a9f3c21", {"hello"}) + section1;
  PktMessageSpec plain;
  plain.text = EchoText("TALK", "2:5020/1 5a9f3c22", {"just talk", "SEEN-BY: 5020/1"});
  PktMessageSpec net;
  net.to = "Sysop";
  net.text = NetmailText("2:5020/1 5a9f3c23", {"private"});
  // Three packets: one with a section, plain echomail and netmail together, one with a single
  // plain message, and one that ends without any.
  Put(root + "/packet_fuzz",
      {PktBuilder().Message(echo).Message(plain).Message(net).End().Bytes(),
       PktBuilder().Message(plain).End().Bytes(), PktBuilder().End().Bytes()});

  // The target splits at "\n#\n". The first seed fills all three files, and its INCLUDE leads to
  // the second part, whose @LIST.LST leads to the third; the other two seeds fill VELDRIM.CFG
  // alone.
  Put(root + "/config_fuzz",
      {"UUE_PATH base\nLOGGING NORM\nSECTIONEXIST RENAME\nINCLUDE INC.CFG\n"
       "RESULTDIR UUE.* files $T FILES $R $EO $MF*.ZIP $P FS $A ZIP+ $MD+DESC.UD\n"
       "## $D+\n%DOS% DAYS2KEEP 30\n%OS2% DAYS2KEEP 31\nPKT_EXTENSIONS PKT,SU?\n"
       "\n#\nTWITNAME @LIST.LST\nTICMODE FAKE 2:5020/1 tic\nTICAREANAME FILES UUE.*,X\n"
       "\n#\n; list\nSpammer\nspammer\n",
       "EXCLUDEAREA A\nSCANAREA B\n", "IGNORENETMAIL 2:5020/1 2:*/* 1:x\n"});

  Put(root + "/index_fuzz", {IndexSeed(root, 0, false), IndexSeed(root, 3, false),
                             IndexSeed(root, 2, true)});

  std::string dupe;
  // Six values of four bytes, low byte first (0x12345678 becomes 78 56 34 12), make 24 bytes, or
  // two 12-byte records.
  for (uint32_t v : {100u, 0xDEADBEEFu, 0x12345678u, 5u, 0x11111111u, 0xCAFEBABEu}) {
    for (int b = 0; b < 4; ++b) dupe.push_back(static_cast<char>(v >> (8 * b)));
  }
  // The target halves its input. 24 bytes give a base of one whole record and no backup; 24 + 12 +
  // 1 = 37 is odd, so it gives an 18-byte base and a 19-byte backup, neither a whole number of
  // records.
  Put(root + "/dupebase_fuzz", {dupe, dupe + dupe.substr(0, 12) + "x"});

  std::string uu = UueSection("foo.zip", std::string(300, 'y'));
  // The third seed has no begin line. Its 71 bytes are an odd size, which makes the target set
  // StartInData.
  Put(root + "/uudecode_fuzz",
      {uu, "section 1 of file foo.zip\r\n" + uu + "sum -r/size 1234/300 section (from \"begin\" to \"end\")\r\n"
               "sum -r/size 5678/300 entire input file\r\n",
       "M" + std::string(60, 'A') + "\r\n`\r\nend\r\n"});

  // The second seed puts a block for other.zip ahead of the one for foo.zip, to reach the handling
  // of foreign blocks.
  Put(root + "/prepare_fuzz",
      {"{$UUE_DESCR}\r\nA fine archive\r\n{$UUE_DESCR}\r\nCOMMENT a long comment line to wrap "
       "at a word boundary somewhere here\r\nREPLACES OLD.ZIP\r\nsection 1 of file foo.zip\r\n" + uu,
       "section 1 of file other.zip\r\n" + uu + "section 1 of file foo.zip\r\n" + uu,
       "Section 2 is the manual\r\nREPLACES *.*\r\n" + uu});

  Put(root + "/subject_fuzz", {"[1/3] foo.zip (2 of 5)", "1/abc", "foo.zip 2/3 uue", "(1/1)"});
  // The explicit length 28 (19 for the date, the NUL, 8 for the serial) keeps the text after the
  // NUL. The literal is split there because "\05" would be read as one octal escape.
  Put(root + "/msgdate_fuzz", {std::string("31 Dec 26  07:43:08"), std::string("Thu 31 Dec 26 07:43"),
                               std::string("xx Foo 99  99:99:99\0" "5a9f3c21", 28)});
  Put(root + "/address_fuzz", {"2:5020/1.0@fidonet", "2:*/*", "5020/1", ".3", "-1:-1/-1.-1"});
  // The first byte modulo 4 picks the reader, so the seeds start with 0, 1, 2 and 3. The second
  // seed includes its own file name, to reach the recursive INCLUDE.
  Put(root + "/viewer_fuzz",
      {std::string("\0\0\0\0\x15\x01\xFF", 8) + std::string(300, '\0') + "\x05SysOp",
       "\x01UUE_PATH base\nINCLUDE VELDRIM.CFG\nDECODERPARAMS -y %M -l %s %f\nDAYS2KEEP 30\n",
       "\x02zip: unzip -l\n; note\nGIF feh -F\n",
       "\x03\x1b[17;3~\x1bOk\x1b[<0;10;5M\xd0\xb0\x1b"});
  return 0;
}
