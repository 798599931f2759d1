// Writes the inbound of the demo node: a few type 2+ packets in which three
// files are posted in sections over several messages, in echomail and in
// netmail, and one of them again under another name, mixed with plain
// messages and one message from a twit.
//
//   make_demo_inbound <inbound dir>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/section_poster.h"
#include "tests/testkit/pkt_builder.h"

namespace {

using testkit::PktBuilder;
using testkit::PktHeaderSpec;
using testkit::PktMessageSpec;

// A readable text file of about size bytes.
std::string TextFile(const std::string& title, size_t size) {
  std::string text = title + "\r\n\r\n";
  for (int n = 1; text.size() < size; ++n)
    text += "Line " + std::to_string(n) +
            ": the quick brown fox jumps over the lazy dog, posted through FidoNet.\r\n";
  return text;
}

PktMessageSpec Echo(const std::string& area, const std::string& from, const std::string& subject,
                    const std::vector<std::string>& body, int serial) {
  char msgid[64];
  std::snprintf(msgid, sizeof msgid, "2:5020/%d %08x", 100 + serial % 7, 0x6a000000u + serial);
  return testkit::EchoMessage(area, from, subject, msgid, body,
                              {"", "--- Demo poster 1.0", " * Origin: Veldrim demo node (2:5020/100)",
                               "SEEN-BY: 5020/1 100 101", "\x01PATH: 5020/100"});
}

PktMessageSpec Netmail(const std::string& from, const std::string& to, const std::string& subject,
                       const std::vector<std::string>& body, int serial) {
  PktMessageSpec m;
  m.from = from;
  m.to = to;
  m.subject = subject;
  m.origNode = 7;
  m.destNode = 1;
  char msgid[64];
  std::snprintf(msgid, sizeof msgid, "2:5020/7 %08x", 0x6b000000u + serial);
  m.text = testkit::NetmailText(msgid, body);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_inbound <inbound dir>\n");
    return 2;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';

  // The files posted, and how they travel.
  auto guide = poster::PostFile("guide.txt", TextFile("The Veldrim demo guide", 9000), 70);
  auto notes = poster::PostFile("notes.2026.txt", TextFile("Release notes, 2026 edition", 5000),
                                60);
  auto tiny = poster::PostFile("nodelist.diff", TextFile("Nodelist difference", 1500), 40);
  // The small file once more under another name: the decoder's dupe check
  // knows it by its content.
  auto again = poster::PostFile("readme.txt", TextFile("Nodelist difference", 1500), 40);

  PktHeaderSpec header;
  header.origNode = 100;
  header.destNode = 1;

  // First packet: two sections of the guide, a chat message, the twit, and
  // the whole small file.
  PktBuilder first(header);
  first.Message(Echo("FILES.UUE", "Ivan Poster", "guide.txt [1/3]", guide[0], 1));
  first.Message(Echo("FIDO.CHAT", "Anna Reader", "Hello all",
                     {"Has anyone seen the new guide?", "It should be coming in sections."}, 2));
  first.Message(Echo("FILES.UUE", "Ivan Poster", "guide.txt [2/3]", guide[1], 3));
  first.Message(Echo("FILES.UUE", "Spam King", "free stuff",
                     {"Buy now! This message comes from a twit and is dropped."}, 4));
  first.Message(Echo("FILES.UUE", "Olga Sender", "nodelist.diff", tiny[0], 5));
  first.End();
  first.WriteTo(dir + "0000demo.pkt");

  // Second packet: the release notes by netmail, in reverse order, a plain
  // netmail, and the last section of the guide.
  PktBuilder second(header);
  for (size_t i = notes.size(); i-- > 0;)
    second.Message(Netmail("Boris Sysop", "Demo Sysop", "notes " + std::to_string(i + 1),
                           notes[i], 10 + static_cast<int>(i)));
  second.Message(Netmail("Boris Sysop", "Demo Sysop", "Re: notes",
                         {"The notes follow in sections.", "Regards, Boris"}, 20));
  second.Message(Echo("FIDO.CHAT", "Anna Reader", "Re: Hello all", {"Thanks, got it."}, 21));
  second.Message(Echo("FILES.UUE", "Ivan Poster", "guide.txt [3/3]", guide[2], 22));
  second.Message(Echo("FIDO.CHAT", "Olga Sender", "readme.txt", again[0], 23));
  second.End();
  second.WriteTo(dir + "0000demp.pkt");

  std::printf("%zu + %zu + %zu + %zu sections written to %s\n", guide.size(), notes.size(),
              tiny.size(), again.size(), dir.c_str());
  return 0;
}
