// A throw-away node for end-to-end runs of the built decode after scan:
// the scanner's node plus download areas, a temporary directory, the dupe
// directory, a netmail area and a TIC directory; and mail posted into its
// inbound by our packet builder, one section a message.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/crashmail_node.h"
#include "tests/e2e/node.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"
#include "tests/testkit/testkit.h"

namespace e2e {

// One posted file: its name, its bytes, the echo area (empty: netmail)
// and how many uu lines go into one section.
struct Posting {
  Posting(std::string n, std::string d, std::string a = "FILES.UUE", size_t lines = 400,
          std::string subj = "")
      : name(std::move(n)), data(std::move(d)), area(std::move(a)), linesPerSection(lines),
        subject(std::move(subj)) {}
  std::string name;
  std::string data;
  std::string area;
  size_t linesPerSection;
  std::string subject;  // empty: the name
};

class DecodeNode : public Node {
 public:
  DecodeNode() {
    for (const char* sub : {"files/uue", "areas", "dupes", "netmail", "tic", "tmp", "desc"})
      std::filesystem::create_directories(Path(sub));
  }
  std::string Files() const { return Path("files/"); }
  std::string Temp() const { return Path("tmp/"); }
  std::string Dupes() const { return Path("dupes/"); }
  std::string Netmail() const { return Path("netmail/"); }
  std::string DecodeLog() const { return Path("decode.log"); }

  // The scanner's configuration, the decoder's paths, then extra lines
  // (a later keyword overrides an earlier one).
  void ConfigureDecoder(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> lines = {
        "TEMP_PATH " + Temp(),
        "RESULT_PATH " + Files(),
        "DUPE_PATH " + Dupes(),
        "DECODERPARAMS -o %F %S",
        "DIZINFO NO",
    };
    lines.insert(lines.end(), extra.begin(), extra.end());
    Configure(lines);
  }

  // Runs the built decode with this node as its program directory, in it.
  testkit::ProcResult Decode(const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}) const {
    std::vector<std::string> vars = {"VELDRIM_DIR=" + Dir(),
                                     std::string("VELDRIM_TEST_CLOCK=") + kClock, "TZ=UTC"};
    vars.insert(vars.end(), env.begin(), env.end());
    return testkit::RunProcess(testkit::BinPath("decode"), args, vars, Dir());
  }

  // Posts the files in one packet into the inbound (one section a message)
  // and scans it; the scan's output.
  testkit::ProcResult PostAndScan(const std::vector<Posting>& postings, int packet = 0) const {
    WritePacket(postings, packet);
    return Scan();
  }

  // The packet alone; of each posting only the sections in only (numbers
  // from 1) when it names any.
  void WritePacket(const std::vector<Posting>& postings, int packet,
                   const std::vector<int>& only = {}) const {
    testkit::PktBuilder b;
    int serial = 0;
    for (const Posting& p : postings) {
      const auto bodies = poster::PostFile(p.name, p.data, p.linesPerSection);
      for (size_t n = 1; n <= bodies.size(); ++n) {
        if (!only.empty() && std::find(only.begin(), only.end(), static_cast<int>(n)) == only.end())
          continue;
        const auto& body = bodies[n - 1];
        testkit::PktMessageSpec m;
        m.subject = p.subject.empty() ? p.name : p.subject;
        m.from = "Poster";
        const std::string msgid = "2:5020/1 " + std::to_string(0x6a000000 + packet * 1000 + ++serial);
        if (p.area.empty()) {
          m.messageType = 2;
          m.destNode = 100;
          m.to = "SysOp";
          m.text = testkit::NetmailText(msgid, body);
        } else {
          m.text = testkit::EchoText(p.area, msgid, body);
        }
        b.Message(m);
      }
    }
    b.End();
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", 0xdec00000u + static_cast<unsigned>(packet));
    b.WriteTo(Inbound() + name);
  }
};

// The sections of data posted as name, uuencoded by sharutils (its data
// lines, between "begin" and "`"), with at most linesPerSection lines each.
inline std::vector<std::vector<std::string>> SharutilsSections(const std::string& name,
                                                               const std::string& data,
                                                               size_t linesPerSection) {
  testkit::TempDir work;
  testkit::WriteFile(work / "in", data);
  auto r = testkit::RunProcess(Tool("uuencode"), {work / "in", name});
  std::vector<std::string> uu;
  bool inData = false;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind("begin ", 0) == 0) {
      inData = true;
    } else if (line == "`" || line == "end") {
      inData = false;
    } else if (inData) {
      uu.push_back(line);
    }
  }
  return poster::PostUuLines(name, uu, data, linesPerSection);
}

// The text of a file whose lines end in CR LF, as lines.
inline std::vector<std::string> FileLines(const std::string& path) {
  return Lines(testkit::ReadFile(path));
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace e2e
