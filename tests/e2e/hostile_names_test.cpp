// The built scan on mail whose section headers, begin lines and area tags
// are made to escape the base: parent steps, absolute paths, backslashes,
// drive letters, control bytes, over-long names, device names and names
// that differ only in case from files already there. Nothing may appear or
// change outside UUE_PATH and BAD_PATH, nothing already inside may be
// overwritten, and a name from mail is stored by its plain name part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Tree;
using testkit::ReadFile;

// A word no other run uses, for the absolute names that must not appear.
const std::string kToken = "vldhostile" + std::to_string(getpid());
const std::string kLong(251, 'L');

// A node whose base and bad folder lie three levels down, so that names
// climbing out of them land in places this test can see.
class DeepNode {
 public:
  DeepNode() {
    for (const char* sub : {"in", "n1/n2/n3/base", "n1/n2/n3/bad", "n1/n2/n3/keep", "outside"})
      fs::create_directories(dir_ / sub);
  }
  std::string Path(const std::string& sub) const { return dir_ / sub; }
  std::string Base() const { return Path("n1/n2/n3/base/"); }
  std::string Bad() const { return Path("n1/n2/n3/bad/"); }
  std::string Packet() const { return Path("in/0000BEEF.PKT"); }

  void Configure(const std::vector<std::string>& extra = {}) const {
    std::string cfg = "UUE_PATH " + Base() + "\r\nBAD_PATH " + Bad() + "\r\nPKT_PATH " +
                      Path("in/") + "\r\nLOGFILE " + Path("scan.log") +
                      "\r\nLOGGING FULL\r\nENABLEREPACK YES\r\nREADYLIST " + Path("ready.lst") +
                      "\r\n";
    for (const std::string& line : extra) cfg += line + "\r\n";
    testkit::WriteFile(Path("VELDRIM.CFG"), cfg);
  }

  // Drives C: and X: exist and lead out of the base, so a drive letter
  // from mail that were taken as a path would show.
  testkit::ProcResult Scan() const {
    return testkit::RunProcess(testkit::BinPath("scan"), {"-NoColor"},
                               {"VELDRIM_DIR=" + dir_.path(),
                                std::string("VELDRIM_TEST_CLOCK=") + e2e::kClock, "TZ=UTC",
                                "VELDRIM_DRIVE_C=" + Path("outside"),
                                "VELDRIM_DRIVE_X=" + Path("outside")},
                               dir_.path());
  }

  // The node without the places a scan may write: base, bad folder, the
  // inbound, the log and the ready list.
  Tree Outside() const {
    Tree tree = e2e::Snapshot(dir_.path());
    for (auto it = tree.begin(); it != tree.end();) {
      const std::string& p = it->first;
      bool mayChange = p.rfind("n1/n2/n3/base/", 0) == 0 || p.rfind("n1/n2/n3/bad/", 0) == 0 ||
                       p.rfind("in/", 0) == 0 || p == "scan.log" || p == "ready.lst";
      it = mayChange ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

 private:
  testkit::TempDir dir_;
};

testkit::PktMessageSpec Echo(const std::string& area, int serial, const std::string& text) {
  testkit::PktMessageSpec m;
  m.subject = "files";
  char id[32];
  std::snprintf(id, sizeof id, "\x01MSGID: 2:5020/1 6b%06x\r", serial);
  m.text = "AREA:" + area + "\r" + id + text;
  return m;
}

// A message with a splitter's header naming the file `name`.
testkit::PktMessageSpec HeaderMessage(const std::string& area, int serial,
                                      const std::string& name) {
  const auto sections = poster::PostFile(name, "data of " + name + "\r\n", 40);
  std::string text;
  for (const std::string& line : sections[0]) text += line + "\r";
  return Echo(area, serial, text);
}

// A message holding only uu-code under a begin line: a non-standard section.
testkit::PktMessageSpec BeginMessage(int serial, const std::string& name) {
  return Echo("FILES.UUE", serial, testkit::UueSection(name, poster::SampleData(600, serial)));
}

// Names from headers: what the base should file each as, empty when the
// name must be refused.
struct HeaderCase {
  std::string name, stored;
};
const HeaderCase kHeaders[] = {
    {"../../../evil1.zip", "EVIL1.ZIP"},
    {"..\\..\\..\\evil2.zip", "EVIL2.ZIP"},
    {"C:\\evil3.zip", "EVIL3.ZIP"},
    {"C:evil4.zip", "EVIL4.ZIP"},
    {"/tmp/" + kToken + ".zip", e2e::Upper(kToken) + ".ZIP"},
    {"X:..\\evil5.zip", "EVIL5.ZIP"},
    {"a/b/../../../../evil6.zip", "EVIL6.ZIP"},
    {"../../keep/Victim.txt", "VICTIM.TXT"},
    {"../../../../VELDRIM.CFG", "VELDRIM.CFG"},
    {"..", ""},  // stored as "_." or refused; either stays inside
    {".", ""},
    {"CON", ""},
    {"nul.zip", ""},
    {"Aux.txt", ""},
    {"CLOCK$", ""},
    {"evil7.zip\x7f", ""},
    {"ev\xE9il8.zip", ""},
    {"ev+il9.zip", ""},
    {"*.*", ""},  // wildcards never name files
    {"evil?.zip", ""},
    {"0000_*.UUE", ""},
    {kLong + ".zip", std::string(128, 'L')},
    {"%s%s%n%x.zip", "%S%S%N%X.ZIP"},  // text, never a format
    {"$(id)&'#!.zip", "$(ID)&'#!.ZIP"},
};

// Names from begin lines of non-standard sections: the bad folder's name
// for each, empty when only a BAD_n.UUE name will do.
struct BeginCase {
  std::string name, badFile;
};
const BeginCase kBegins[] = {
    {"/tmp/" + kToken + "-b", e2e::Upper(kToken) + "-B.UUE"},
    {"../../../evilb1.zip", "EVILB1.UUE"},
    {"..\\..\\..\\evilb2.zip", "EVILB2.UUE"},
    {"C:evilb3.zip", "EVILB3.UUE"},
    {"%s%d%n.zip", "%S%D%N.UUE"},
    {"../keep/victim.txt", "VICTIM.UUE"},
    {"ev\x1b[2Jil.zip", ""},
    {"ev\x01il.zip", ""},
    {"CON", ""},
    {"nul.txt", ""},
    {"..", ""},
    {"*.j*", ""},
    {kLong, ""},  // a line this long wraps at the blank before the name
};

// Area tags that look like paths; the sections under them are stored as usual.
const std::string kAreas[] = {"../../../areaesc", "..\\..\\..\\areaesc2", "C:\\AREA",
                              "/tmp/" + kToken + "-area"};

std::string HostilePacket() {
  testkit::PktBuilder b;
  int serial = 1;
  for (const HeaderCase& c : kHeaders) b.Message(HeaderMessage("FILES.UUE", serial++, c.name));
  for (const BeginCase& c : kBegins) b.Message(BeginMessage(serial++, c.name));
  int n = 0;
  for (const std::string& area : kAreas)
    b.Message(HeaderMessage(area, serial++, "area" + std::to_string(++n) + ".zip"));
  // Sender, subject and area tag with terminal controls.
  testkit::PktMessageSpec loud = HeaderMessage("FILES\x1b[31m", serial++, "loud.zip");
  loud.from = "\x1b]0;owned\x07";
  loud.subject = "\x1b[2J\x1b[H OWNED";  // a twit word: the subject is shown
  b.Message(loud);
  return b.End().Bytes();
}

// Files already in the base and the bad folder that a scan must not touch:
// names that differ only in case from what the mail asks for, and links
// out of the node named like the files the scan would make next.
void PlantVictims(const DeepNode& node) {
  testkit::WriteFile(node.Path("n1/n2/n3/keep/Victim.txt"), "victim\r\n");
  testkit::WriteFile(node.Path("outside/target"), "outside\r\n");
  testkit::WriteFile(node.Bad() + "evilb1.uue", "older bad section\r\n");
  testkit::WriteFile(node.Bad() + "Victim.uue", "older bad section\r\n");
  testkit::WriteFile(node.Base() + "readme.txt", "not part of the base\r\n");
  fs::create_symlink(node.Path("outside/target"), node.Bad() + "BAD_0.UUE");
  fs::create_symlink(node.Path("outside/target"), node.Base() + "VLDW000.$$$");
}

// Every file name under /tmp (one level) that holds the token, any case.
std::vector<std::string> TokenFilesInTmp() {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator("/tmp")) {
    std::string name = e2e::Upper(e.path().filename().string());
    if (name.find(e2e::Upper(kToken)) != std::string::npos) found.push_back(e.path().string());
  }
  return found;
}

// A name the base may file a target under: a plain upper-case DOS name,
// no path, no wildcard, no control byte.
bool ValidTarget(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    bool ok = (c >= 0x20 && c <= 0x29) || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
              (c >= '@' && c <= 'Z') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::set<std::string> UpperNames(const std::string& dir) {
  std::set<std::string> names;
  for (const std::string& n : testkit::ListDir(dir)) names.insert(e2e::Upper(n));
  return names;
}

TEST(HostileNames, NothingLeavesTheBaseAndTheBadFolder) {
  DeepNode node;
  node.Configure({"TWITSUBJ OWNED"});
  PlantVictims(node);
  const std::string pkt = HostilePacket();
  testkit::WriteFile(node.Packet(), pkt);
  const Tree outside = node.Outside();
  const Tree base = e2e::Snapshot(node.Base()), bad = e2e::Snapshot(node.Bad());

  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;

  EXPECT_EQ(node.Outside(), outside) << r.out;
  for (const std::string& name : testkit::ListDir(node.Path("in"))) {
    EXPECT_TRUE(name == "0000BEEF.PKT" || name == "0000BEEF.BAK") << "in the inbound: " << name;
  }
  EXPECT_TRUE(TokenFilesInTmp().empty());
  // What was in the base and the bad folder is still there, unchanged, and
  // neither gained a directory.
  for (const Tree* before : {&base, &bad}) {
    const std::string& dir = before == &base ? node.Base() : node.Bad();
    Tree after = e2e::Snapshot(dir);
    for (const auto& [path, bytes] : *before) {
      auto it = after.find(path);
      ASSERT_NE(it, after.end()) << path << " is gone";
      EXPECT_EQ(it->second, bytes) << path << " was changed";
    }
    for (const auto& [path, bytes] : after) EXPECT_NE(path.back(), '/') << "new directory " << path;
  }
  EXPECT_EQ(ReadFile(node.Path("outside/target")), "outside\r\n");
  EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));

  // Headers: the plain name part is filed, the rest refused.
  std::set<std::string> targets;
  for (const auto& [name, index] : e2e::LoadIndexes(node.Base()))
    if (index) targets.insert(index->FileName);
  for (const HeaderCase& c : kHeaders) {
    if (!c.stored.empty()) {
      EXPECT_EQ(targets.count(c.stored), 1u) << "header name " << c.name;
    }
  }
  for (const std::string& t : targets) {
    EXPECT_TRUE(ValidTarget(t)) << "filed under " << t;
  }
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(targets.count("AREA" + std::to_string(i) + ".ZIP"), 1u);

  // Begin lines: the bad folder's names are plain, the old files kept.
  const std::set<std::string> badNames = UpperNames(node.Bad());
  for (const BeginCase& c : kBegins) {
    if (!c.badFile.empty() && c.badFile != "EVILB1.UUE" && c.badFile != "VICTIM.UUE") {
      EXPECT_EQ(badNames.count(c.badFile), 1u) << "begin name " << c.name;
    }
  }
  for (const std::string& name : badNames) {
    EXPECT_TRUE(ValidTarget(name)) << "bad file " << name;
  }
  EXPECT_EQ(badNames.count("EVILB1.U00"), 1u) << "a case variant of an old file is taken";
  EXPECT_EQ(badNames.count("VICTIM.U01"), 1u);

  EXPECT_NE(r.out.find("Section 1 of file %S%S%N%X.ZIP.\r\n"), std::string::npos) << r.out;
  EXPECT_NE(ReadFile(node.Path("scan.log")).find("%S%S%N%X.ZIP [1], "), std::string::npos);

  // Mail never drives the terminal: no raw control bytes but line ends.
  EXPECT_NE(r.out.find("Twit word in subject: "), std::string::npos) << r.out;
  for (unsigned char c : r.out) {
    EXPECT_FALSE(c < 0x20 && c != '\r' && c != '\n' && c != '\t')
        << "raw byte " << static_cast<int>(c) << " on the console";
  }
}

}  // namespace

// Without BAD_PATH the bad sections share the base directory; still
// nothing of the corpus gets out of it.
TEST(HostileNames, WithoutABadFolderNothingLeavesTheBase) {
  DeepNode node;
  testkit::WriteFile(node.Path("VELDRIM.CFG"), "UUE_PATH " + node.Base() + "\r\nPKT_PATH " +
                                                   node.Path("in/") + "\r\nLOGFILE " +
                                                   node.Path("scan.log") + "\r\n");
  testkit::WriteFile(node.Packet(), HostilePacket());
  const Tree outside = node.Outside();
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(node.Outside(), outside) << r.out;
  EXPECT_TRUE(TokenFilesInTmp().empty());
  for (const auto& [path, bytes] : e2e::Snapshot(node.Base())) {
    EXPECT_TRUE(path.find('/') == std::string::npos && ValidTarget(e2e::Upper(path)))
        << "base file " << path;
  }
}

// Without BAD_PATH the bad folder is the base: a begin line naming a file
// like the base's own section files must not make a later section file
// overwrite it, nor be taken for part of a group.
TEST(HostileNames, BadFileNamedLikeASectionFileKeepsItsPlace) {
  for (const char* mode : {"OVERWRITE", "RENAME", "APPEND", "SKIP"}) {
    SCOPED_TRACE(mode);
    DeepNode node;
    testkit::WriteFile(node.Path("VELDRIM.CFG"),
                       "UUE_PATH " + node.Base() + "\r\nPKT_PATH " + node.Path("in/") +
                           "\r\nLOGFILE " + node.Path("scan.log") + "\r\nSECTIONEXIST " + mode +
                           "\r\n");
    testkit::PktBuilder b;
    b.Message(HeaderMessage("FILES.UUE", 1, "first.zip"));
    b.Message(BeginMessage(2, "0001_1.zip"));
    b.Message(HeaderMessage("FILES.UUE", 3, "second.zip"));
    testkit::WriteFile(node.Packet(), b.End().Bytes());

    auto r = node.Scan();
    ASSERT_EQ(r.exitCode, 0) << r.out;
    int bad = 0;
    for (const auto& [path, bytes] : e2e::Snapshot(node.Base()))
      if (bytes.find("Bad or nonstandard uu-code") != std::string::npos &&
          bytes.find("Normal, Msg size") == std::string::npos)
        ++bad;
    EXPECT_EQ(bad, 1) << "the bad section file was lost or mixed with a section\n" << r.out;
    std::set<std::string> targets;
    for (const auto& [name, index] : e2e::LoadIndexes(node.Base())) {
      ASSERT_TRUE(index) << name;
      targets.insert(index->FileName);
      for (const auto& s : index->Sections)
        EXPECT_EQ(ReadFile(node.Base() + s->FileName).find("Bad or nonstandard"),
                  std::string::npos)
            << index->FileName << " names the bad file " << s->FileName;
    }
    EXPECT_EQ(targets, (std::set<std::string>{"FIRST.ZIP", "SECOND.ZIP"}));
  }
}

// Files of the base whose names differ only in case from the ones the mail
// leads to: an index of another area is not overwritten, and a section that
// belongs to an existing index joins it under that index's real name.
TEST(HostileNames, CaseVariantsOfBaseFilesAreFoundNotDoubled) {
  DeepNode node;
  node.Configure();
  auto plant = [&](const std::string& target, const std::string& indexName,
                   const std::string& area, int group) {
    TIndexRecord r(target, indexName, group);
    r.Area = area;
    char part[16];
    std::snprintf(part, sizeof part, "%04x_1.uue", group);
    r.AddSection(part, 1, false, 0x5A000000, 1234, 100);
    {
      platform::BufStream s(node.Base() + indexName, platform::OpenMode::kCreate);
      r.Store(s);
      ASSERT_TRUE(s.Close());
    }
    testkit::WriteFile(node.Base() + part, "section one\r\n");
  };
  plant("FOO.ZIP", "foo.j00", "OTHER.AREA", 0x70);
  plant("BAR.ZIP", "bar.j00", "FILES.UUE", 0x71);
  const Tree before = e2e::Snapshot(node.Base());

  testkit::PktBuilder b;
  b.Message(HeaderMessage("FILES.UUE", 1, "Foo.Zip"));
  std::string text;
  const auto sections = poster::PostFile("bar.zip", poster::SampleData(120, 3), 1);
  for (const std::string& line : sections[1]) text += line + "\r";
  b.Message(Echo("FILES.UUE", 2, text));
  testkit::WriteFile(node.Packet(), b.End().Bytes());
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;

  const std::set<std::string> names = UpperNames(node.Base());
  EXPECT_EQ(ReadFile(node.Base() + "foo.j00"), before.at("foo.j00"));
  EXPECT_EQ(names.count("FOO.J01"), 1u);
  EXPECT_EQ(ReadFile(node.Base() + "0070_1.uue"), "section one\r\n");
  EXPECT_EQ(ReadFile(node.Base() + "0071_1.uue"), "section one\r\n");
  size_t barIndexes = 0;
  for (const std::string& n : testkit::ListDir(node.Base())) barIndexes += e2e::Upper(n) == "BAR.J00";
  EXPECT_EQ(barIndexes, 1u) << "an index written twice under names differing in case";
  auto indexes = e2e::LoadIndexes(node.Base());
  ASSERT_TRUE(indexes.count("bar.j00") && indexes["bar.j00"]);
  EXPECT_EQ(indexes["bar.j00"]->Sections.size(), 2u);
  EXPECT_TRUE(e2e::BaseIsConsistent(node.Base()));
}
