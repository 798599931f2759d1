// scan on mail written by a real tosser, and its base decoded by a real
// decoder: crashwrite and crashmail make the packets, uudeview decodes the
// section files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/e2e/crashmail_node.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using e2e::CrashmailNode;
using e2e::Node;
using testkit::ReadFile;

// The indexes of a base by name.
std::map<std::string, std::unique_ptr<TIndexRecord>> LoadIndexes(const std::string& base) {
  // The keys are bare file names without the path, so a caller has to put the base in front of a
  // name to reach its file. Section files and the lock lie in the same directory and are passed
  // over by the name test.
  std::map<std::string, std::unique_ptr<TIndexRecord>> out;
  for (const std::string& name : testkit::ListDir(base)) {
    if (!IsIndexFileName(name)) continue;
    platform::BufStream s(base + name, platform::OpenMode::kRead);
    out[name] = TIndexRecord::Load(s);
  }
  return out;
}

// Sections of data posted so that there are exactly `count` of them.
std::vector<std::vector<std::string>> InSections(const std::string& name, const std::string& data,
                                                 size_t count) {
  // A uuencoded line carries 45 bytes, and both divisions round up: 2600 bytes make 58 lines, and
  // 58 lines in 3 sections make 20 a section, so 20, 20 and 18. The data must have enough lines
  // for count: 4 lines asked for in 3 sections go 2 to a section and fill just two. A count of
  // zero would divide by zero.
  size_t lines = (data.size() + 44) / 45;
  return poster::PostFile(name, data, (lines + count - 1) / count);
}

TEST(ScanPeers, FilesFromCrashmailAreStoredWholeAndDecodeWithUudeview) {
  REQUIRE_PEERS("crashmail", "crashwrite", "uudeview");

  // A file goes by two names: the one it is posted under, which uudeview writes it back as, and
  // the upper-case one the index keeps in FileName.
  struct File {
    std::string name, stored;
    std::string data;
  } files[] = {
      {"archive.part1.rar", "ARCHIVE_PART1.RAR", poster::SampleData(2600, 1)},
      {"reverse.zip", "REVERSE.ZIP", poster::SampleData(2000, 2)},
      {"tworuns.arj", "TWORUNS.ARJ", poster::SampleData(2300, 3)},
  };
  auto a = InSections(files[0].name, files[0].data, 3);
  auto b = InSections(files[1].name, files[1].data, 3);
  auto c = InSections(files[2].name, files[2].data, 3);
  // The subjects below say "of 3" and the loops index up to b[2], so a different split has to stop
  // the test here.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  ASSERT_EQ(c.size(), 3u);

  Node node;
  node.Configure();
  CrashmailNode uplink;

  // The first run: A in order, B backwards, C's first two sections, and talk.
  uplink.Write("Anna Poster", "archive.part1.rar 1/3", a[0]);
  uplink.Write("Chat Person", "Hello", {"Nothing to see here.", "Just a plain message."});
  uplink.Write("Anna Poster", "archive.part1.rar 2/3", a[1]);
  uplink.Write("Anna Poster", "archive.part1.rar 3/3", a[2]);
  // Section 3 goes out first and section 1 last, so the file comes out right only if its sections
  // are told apart by their numbers and not by arrival. The counter is signed because the loop
  // ends when it drops below zero.
  for (int s = 2; s >= 0; --s)
    uplink.Write("Boris Poster", "reverse.zip " + std::to_string(s + 1) + "/3", b[s]);
  uplink.Write("Carl Poster", "tworuns.arj 1/3", c[0]);
  uplink.Write("Carl Poster", "tworuns.arj 2/3", c[1]);
  auto firstPackets = uplink.Export(node.Inbound());
  ASSERT_TRUE(uplink.Ok()) << uplink.Log();
  ASSERT_FALSE(firstPackets.empty()) << uplink.Log();

  auto run1 = node.Scan();
  ASSERT_EQ(run1.exitCode, 0) << run1.out;
  // Three sections of A, three of B and two of C make 8; the talk message adds none.
  EXPECT_NE(run1.out.find("8 uue section(s) found."), std::string::npos) << run1.out;
  // TWORUNS has two of its three sections by now, so it is in the base but not yet in the ready
  // list.
  EXPECT_EQ(e2e::Lines(ReadFile(node.ReadyList())),
            (std::vector<std::string>{node.Base() + "ARCHIVE_PART1.j00", node.Base() + "REVERSE.j00"}));

  // The second run: the rest of C.
  for (const std::string& p : firstPackets) std::filesystem::remove(p);
  // The first packets are deleted by now, so the second scan gets section 3 by itself and has to
  // join it to the two already in the base.
  uplink.Write("Carl Poster", "tworuns.arj 3/3", c[2]);
  uplink.Write("Chat Person", "Bye", {"See you."});
  ASSERT_FALSE(uplink.Export(node.Inbound()).empty());
  auto run2 = node.Scan();
  ASSERT_EQ(run2.exitCode, 0) << run2.out;
  // The list holds what this run completed; the two files from the first run are not named again.
  EXPECT_EQ(e2e::Lines(ReadFile(node.ReadyList())),
            (std::vector<std::string>{node.Base() + "TWORUNS.j00"}));

  auto indexes = LoadIndexes(node.Base());
  ASSERT_EQ(indexes.size(), 3u) << "one index per file";
  const std::regex sectionName("[0-9A-F]{4}_[0-9]+\\.UUE");
  for (const File& f : files) {
    SCOPED_TRACE(f.stored);
    // The pointer is tested before FileName is read, because LoadIndexes stores whatever Load
    // returned.
    auto it = std::find_if(indexes.begin(), indexes.end(),
                           [&](const auto& kv) { return kv.second && kv.second->FileName == f.stored; });
    ASSERT_NE(it, indexes.end());
    TIndexRecord& index = *it->second;
    EXPECT_TRUE(index.IsComplete());
    EXPECT_EQ(index.TotalSections, 3);
    EXPECT_EQ(index.Area, "FILES.UUE");
    ASSERT_EQ(index.Sections.size(), 3u);

    // The number comes first in the pair, so the sort below puts the files in section order
    // whatever order the index holds them in.
    std::vector<std::pair<int, std::string>> parts;
    for (const auto& s : index.Sections) {
      EXPECT_TRUE(std::regex_match(s->FileName, sectionName)) << s->FileName;
      EXPECT_TRUE(s->Dupes.empty());
      parts.push_back({s->SectionNo, node.Base() + s->FileName});
    }
    std::sort(parts.begin(), parts.end());
    testkit::TempDir out;
    std::vector<std::string> args = {"-i", "-o", "-q", "-p", out.path()};
    for (const auto& p : parts) args.push_back(p.second);
    auto decoded = testkit::RunProcess(e2e::Tool("uudeview"), args);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.out;
    ASSERT_TRUE(testkit::Exists(out / f.name)) << decoded.out;
    // Comparing inside EXPECT_TRUE keeps kilobytes of binary data out of the failure message.
    EXPECT_TRUE(ReadFile(out / f.name) == f.data) << "decoded bytes differ";
  }
}

TEST(ScanPeers, RepackedPacketHoldsTheMessagesWithoutSectionsAndCrashmailTossesIt) {
  REQUIRE_PEERS("crashmail", "crashwrite");

  testkit::PktHeaderSpec header;
  header.destNode = 100;
  testkit::PktBuilder b(header);
  auto message = [](const std::string& subject, const std::string& serial,
                    const std::vector<std::string>& body) {
    testkit::PktMessageSpec m;
    m.from = "Ivan Poster";
    m.subject = subject;
    m.text = testkit::EchoText("FILES.UUE", "2:5020/1 " + serial, body);
    return m;
  };
  // 900 bytes are 20 lines, so 10 in each of the two sections. They are placed between the talk
  // messages below, so repacking has to take messages out of the middle and from the end.
  auto sections = InSections("keep.out", poster::SampleData(900, 4), 2);
  b.Message(message("first talk", "6a000001", {"The first plain message.", "Two lines."}));
  b.Message(message("keep.out 1/2", "6a000002", sections[0]));
  b.Message(message("second talk", "6a000003", {"The second plain message."}));
  b.Message(message("keep.out 2/2", "6a000004", sections[1]));
  b.End();

  Node node;
  node.Configure({"ENABLEREPACK YES", "CREATEBACKUP YES"});
  testkit::WriteFile(node.Inbound() + "0000aaaa.pkt", b.Bytes());
  auto r = node.Scan();
  ASSERT_EQ(r.exitCode, 0) << r.out;

  // The repacked packet keeps the name of the one it replaces, and no temporary file is left
  // beside the two.
  EXPECT_EQ(node.List("inbound"), (std::vector<std::string>{"0000aaaa.BAK", "0000aaaa.pkt"}));
  EXPECT_TRUE(ReadFile(node.Inbound() + "0000aaaa.BAK") == b.Bytes()) << "backup differs";
  EXPECT_EQ(e2e::Lines(ReadFile(node.ReadyList())),
            (std::vector<std::string>{node.Base() + "KEEP.j00"}));

  // Crashmail reads the result here, so the packet has to be well formed for another program and
  // not just for the scanner that wrote it.
  CrashmailNode tosser;
  auto texts = tosser.Import(node.Inbound() + "0000aaaa.pkt");
  ASSERT_TRUE(tosser.Ok()) << tosser.Log();
  EXPECT_TRUE(tosser.BadMessages().empty()) << tosser.Log();
  ASSERT_EQ(texts.size(), 2u) << tosser.Log();
  // Joining the texts lets the checks below hold in whichever order the two messages were
  // imported.
  std::string all = texts[0] + texts[1];
  EXPECT_NE(all.find("The first plain message.\rTwo lines.\r"), std::string::npos);
  EXPECT_NE(all.find("The second plain message.\r"), std::string::npos);
  EXPECT_NE(all.find("\x01RepackedBy: veldrim/DPMI v1.5 "), std::string::npos);
  EXPECT_EQ(all.find("section 1 of file"), std::string::npos);
  EXPECT_EQ(all.find("section 2 of file"), std::string::npos);
}

}  // namespace
