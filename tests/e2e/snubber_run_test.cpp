// The built Snubber in a temporary node, and the real scan reading the twit
// list it extends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "tests/e2e/node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/e2e/utility_run.h"
#include "tests/testkit/pkt_builder.h"

namespace {

namespace fs = std::filesystem;
using e2e::kMark;
using e2e::Node;
using testkit::ReadFile;
using testkit::WriteFile;
using Args = std::vector<std::string>;

// One name in two encodings: the CP866 bytes stand in the packets, the list file and the log, the
// UTF-8 bytes go in on Snubber's command line and come back in its output.
const char kIvanCp866[] = "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2";  // Иван Петров
const char kIvanUtf8[] = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";

// A packet of messages, each from a sender and carrying one small file.
std::string Posts(const std::vector<std::pair<std::string, std::string>>& fromAndFile, int serial) {
  testkit::PktBuilder b;
  for (const auto& [from, file] : fromAndFile) {
    testkit::PktMessageSpec m;
    m.from = from;
    m.subject = file;
    // The text is far below one 45-byte uu line, so PostFile yields a single section and [0] is
    // the whole post. serial supplies the last digit of the message id: 6a00000 and 1 give eight
    // digits, so it has to stay below 10.
    m.text = testkit::EchoText("FILES.UUE", "2:5020/1 6a00000" + std::to_string(serial++),
                               poster::PostFile(file, "data of " + file + "\r\n", 40)[0]);
    b.Message(m);
  }
  b.End();
  return b.Bytes();
}

class SnubberRun : public ::testing::Test {
 protected:
  std::string List() const { return node_.Path("twitlist.lst"); }
  // The working directory is the inbound one, so the list at List() can't be found by a plain
  // relative name; only the program directory leads to it.
  testkit::ProcResult Snubber(const Args& args) {
    return e2e::RunUtility("Snubber", args, node_.Dir(), node_.Path("inbound"));
  }
  // Only the keys are kept, as a set, so the comparisons don't depend on the order of storing.
  std::set<std::string> Stored() const {
    std::set<std::string> keys;
    for (const auto& [key, text] : e2e::StoredSections(node_.Base())) keys.insert(key);
    return keys;
  }
  Node node_;
};

TEST_F(SnubberRun, TheScannerDropsTheNamesSnubberAdds) {
  node_.Configure({"TWITLIST twitlist.lst"});
  WriteFile(List(), "; twits\r\nVasya Pupkin");  // no line end after the last name
  WriteFile(node_.Inbound() + "00000001.PKT", Posts({{"Ivan Petrov", "first.txt"}}, 1));
  auto s = node_.Scan();
  ASSERT_EQ(s.exitCode, 0) << s.out;
  EXPECT_EQ(Stored(), (std::set<std::string>{"FIRST.TXT#1"}));
  // The second scan must see the second packet alone. fs::remove just returns false if the file is
  // already gone.
  fs::remove(node_.Inbound() + "00000001.PKT");

  auto r = Snubber({"Ivan", "Petrov"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Snubber v1.0 VELDRIM utility\r\nTwitname: 'Ivan Petrov'\r\n"
                   "Adding to twitlist...\r\n" + kMark + " Done\r\n");
  r = Snubber({kIvanUtf8});  // typed in the terminal's UTF-8
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Snubber v1.0 VELDRIM utility\r\nTwitname: '" + std::string(kIvanUtf8) +
                       "'\r\nAdding to twitlist...\r\n" + kMark + " Done\r\n");
  // The added names must start on a line of their own although the old list had no final line end;
  // otherwise the result would be "Vasya PupkinIvan Petrov". The name typed in UTF-8 is stored in
  // CP866, the form in which the packet below carries it.
  EXPECT_EQ(ReadFile(List()),
            "; twits\r\nVasya Pupkin\r\nIvan Petrov\r\n" + std::string(kIvanCp866) + "\r\n");

  // Three senders are on the list by now and one is not; the fifth file shows that the scan still
  // stores other posts. Serials from 2 keep the ids apart from the first packet's.
  WriteFile(node_.Inbound() + "00000002.PKT",
            Posts({{"Ivan Petrov", "second.txt"}, {"Vasya Pupkin", "third.txt"},
                   {kIvanCp866, "fourth.txt"}, {"Someone Else", "fifth.txt"}},
                  2));
  s = node_.Scan();
  ASSERT_EQ(s.exitCode, 0) << s.out;
  // FIRST.TXT was stored before its sender became a twit, and it stays.
  EXPECT_EQ(Stored(), (std::set<std::string>{"FIRST.TXT#1", "FIFTH.TXT#1"}));
  const std::string log = ReadFile(node_.Log());
  for (const std::string& from : {std::string("Ivan Petrov"), std::string("Vasya Pupkin"), std::string(kIvanCp866)})
    EXPECT_NE(log.find("TFrom:" + from + "\r\n"), std::string::npos) << from;
  EXPECT_TRUE(e2e::BaseIsConsistent(node_.Base()));
}

TEST_F(SnubberRun, KnownNamesMissingAndUnwritableLists) {
  auto r = Snubber({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Snubber v1.0 VELDRIM utility\r\nUsing: snubber.exe <TwitName>\r\n");
  EXPECT_FALSE(testkit::Exists(List()));

  r = Snubber({"Vasya", "Pupkin"});  // no list yet: created
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFile(List()), "Vasya Pupkin\r\n");

  // Names are compared without regard to case, and the spelling already in the list is kept.
  r = Snubber({"VASYA", "pupkin"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "* Snubber v1.0 VELDRIM utility\r\nTwitname: 'VASYA pupkin'\r\n"
                   "Already in twitlist!\r\n" + kMark + " Done\r\n");
  EXPECT_EQ(ReadFile(List()), "Vasya Pupkin\r\n");

  chmod(List().c_str(), 0444);  // read-only, which holds even for root
  r = Snubber({"Ivan", "Petrov"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out, "* Snubber v1.0 VELDRIM utility\r\nTwitname: 'Ivan Petrov'\r\n"
                   "Adding to twitlist...\r\nCannot update twitlist!\r\n");
  EXPECT_EQ(ReadFile(List()), "Vasya Pupkin\r\n");
  // A failed update must not leave a temporary file, recognised by ".~" in its name, beside the
  // list.
  for (const std::string& name : node_.List(""))
    EXPECT_EQ(name.find(".~"), std::string::npos) << "temporary left: " << name;
}

}  // namespace
