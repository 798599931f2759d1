// Hostile mail through the built scan and decode: file names that a shell
// would run, names and REPLACES lines that climb out of the download areas,
// wildcards, area tags that look like paths, a decoder program planted in
// the current directory and in a download area with an empty PATH entry,
// and links planted in a world-writable temporary directory. Nothing
// outside the areas, the dupe directory and the base may change, no planted
// program may run, and no TIC in a download area may show the password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;
using testkit::ReadFile;

const char kMarker[] = "#!/bin/sh\necho ran >> \"%s\"\n";

std::string Script(const std::string& marker) {
  char text[512];
  std::snprintf(text, sizeof text, kMarker, marker.c_str());
  return text;
}

void Plant(const std::string& path, const std::string& text) {
  testkit::WriteFile(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

// The sections of one posting as message bodies, with extra lines in the first.
testkit::PktMessageSpec Posted(const std::string& area, int serial, const std::string& name,
                               const std::string& data,
                               const std::vector<std::string>& extra = {}) {
  auto body = poster::PostFile(name, data, 400)[0];
  body.insert(body.begin() + 1, extra.begin(), extra.end());
  testkit::PktMessageSpec m;
  m.subject = "files";
  m.from = "Stranger";
  const std::string msgid = "2:5020/1 6d" + std::to_string(100000 + serial);
  if (area.empty()) {
    m.to = "SysOp";
    m.destNode = 100;
    m.text = testkit::NetmailText(msgid, body);
  } else {
    m.text = testkit::EchoText(area, msgid, body);
  }
  return m;
}

TEST(DecodeHostile, MailNeverRunsProgramsNorReachesOutsideTheAreas) {
  REQUIRE_PEERS("uudecode");
  testkit::TempDir root;
  const std::string node = root / "node/", deep = node + "n1/n2/n3/";
  for (const char* sub : {"in", "bin", "n1/n2/n3/base", "n1/n2/n3/bad", "n1/n2/n3/files",
                          "n1/n2/n3/areas", "n1/n2/n3/dupes", "n1/n2/n3/shared", "outside"})
    fs::create_directories(node + sub);
  const std::string shared = deep + "shared/", files = deep + "files/", marks = root / "marks/";
  fs::create_directories(marks);
  chmod(shared.c_str(), 01777);

  // Programs that must never run, and things that must stay as they are.
  Plant(node + "bin/VMARK", Script(marks + "VMARK"));
  Plant(node + "uudecode", Script(marks + "cwd-uudecode"));
  Plant(files + "uudecode", Script(marks + "area-uudecode"));
  testkit::WriteFile(node + "outside/target", "outside\r\n");
  testkit::WriteFile(node + "n1/victim", "victim\r\n");
  testkit::WriteFile(files + "keep.txt", "keep\r\n");
  for (const char* name : {"_TEMP_.UUE", "A$(VMARK).ZIP", "FILE_ID.DIZ", "R.UD"})
    fs::create_symlink(node + "outside/target", shared + name);
  fs::copy_file(std::string(VELDRIM_SOURCE_DIR) + "/examples/TIC.TPL", node + "TIC.TPL");

  testkit::WriteFile(
      node + "VELDRIM.CFG",
      "UUE_PATH " + deep + "base/\r\nBAD_PATH " + deep + "bad/\r\nPKT_PATH " + node + "in/\r\n" +
          "LOGFILE " + node + "veldrim.log\r\nLOGGING FULL\r\nREADYLIST " + node + "ready.lst\r\n" +
          "RESULT_PATH " + files + "\r\nAUTOCREATERESULT " + deep + "areas/\r\nDUPE_PATH " + deep +
          "dupes/\r\nINTERNALDECODER NO\r\nDECODERNAME uudecode\r\nDECODERPARAMS -o %F %S\r\n" +
          "DIZINFO NO\r\nUPDATEFILESBBS YES\r\nTICMODE FAKE 2:5020/100\r\nTICPASSWORD SECRET\r\n" +
          "TICAREANAME FILES.%AREA% *\r\n");

  // The mail.
  testkit::PktBuilder b;
  int serial = 0;
  const std::vector<std::string> names = {"A$(VMARK).ZIP", "B&VMARK&'C'!.ZIP", "@PASSWORD@.ZIP",
                                          "../../x"};
  for (const std::string& name : names)
    b.Message(Posted("FILES.UUE", ++serial, name, "content of " + name + "\r\n"));
  b.Message(Posted("FILES.UUE", ++serial, "R.ZIP", "replacing\r\n",
                   {"REPLACES *.*", "REPLACES ../../victim", "REPLACES keep.txt"}));
  for (const char* area : {"A/../../B", "C:X", "*"}) {
    ++serial;
    b.Message(Posted(area, serial, "T" + std::to_string(serial) + ".ZIP", "tagged\r\n"));
  }
  b.Message(Posted("", ++serial, "NET.ZIP", "netmail\r\n"));
  b.End();
  b.WriteTo(node + "in/0000evil.pkt");

  e2e::Tree before = e2e::Snapshot(node);
  const char* path = std::getenv("PATH");
  const std::vector<std::string> env = {
      "VELDRIM_DIR=" + node, std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC",
      "PATH=:" + node + "bin:" + (path ? path : "/usr/bin:/bin"), "TEMP=" + shared, "TMP=",
      "TMPDIR="};
  auto scan = testkit::RunProcess(testkit::BinPath("scan"), {"-NoColor"}, env, node);
  ASSERT_EQ(scan.exitCode, 0) << scan.out;
  auto decode = testkit::RunProcess(testkit::BinPath("decode"),
                                    {"-Run", "-NoColor", "-L" + node + "ready.lst"}, env, node);
  ASSERT_EQ(decode.exitCode, 0) << decode.out;
  EXPECT_TRUE(Contains(decode.out, "Ok: 9, Bad: 0")) << decode.out;

  // Decoded where they belong, under the names they were posted as.
  const std::string area = deep + "areas/FILESUUE/";
  for (const char* name : {"A$(VMARK).ZIP", "B&VMARK&'C'!.ZIP", "@PASSWORD@.ZIP"})
    EXPECT_EQ(ReadFile(area + name), std::string("content of ") + name + "\r\n") << name;
  EXPECT_EQ(ReadFile(files + "NET.ZIP"), "netmail\r\n");

  // Nothing ran, nothing outside the areas, the dupes and the base changed.
  EXPECT_EQ(testkit::ListDir(marks), std::vector<std::string>{});
  e2e::Tree after = e2e::Snapshot(node);
  for (e2e::Tree* tree : {&before, &after}) {
    for (auto it = tree->begin(); it != tree->end();) {
      const std::string& p = it->first;
      bool mayChange = false;
      for (const char* prefix : {"n1/n2/n3/base/", "n1/n2/n3/bad/", "n1/n2/n3/files/",
                                 "n1/n2/n3/areas/", "n1/n2/n3/dupes/", "in/"})
        mayChange = mayChange || p.rfind(prefix, 0) == 0;
      for (const char* file : {"veldrim.log", "ready.lst", "veldrim.dup", "veldrim.dbk"})
        mayChange = mayChange || p == file;
      it = mayChange ? tree->erase(it) : std::next(it);
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(node + "outside/target"), "outside\r\n");
  EXPECT_EQ(ReadFile(files + "keep.txt"), "keep\r\n") << "a wildcard from mail erases nothing";
  EXPECT_EQ(ReadFile(files + "uudecode"), Script(marks + "area-uudecode"));

  // TICs lie beside the files: none holds the password; names stay literal.
  bool sawLiteral = false;
  for (const auto& entry : fs::recursive_directory_iterator(deep)) {
    if (!e2e::HasExtension(entry.path().filename(), ".TIC")) continue;
    const std::string tic = ReadFile(entry.path());
    EXPECT_FALSE(Contains(tic, "SECRET")) << entry.path();
    sawLiteral = sawLiteral || Contains(tic, "File @PASSWORD@.ZIP\r\n");
  }
  EXPECT_TRUE(sawLiteral);
}

}  // namespace
