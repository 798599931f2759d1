// A real tosser beside our node: crashwrite writes one packet per message,
// crashmail tosses them and exports the echomail into multi-message packets
// as an uplink would send them, or imports a packet into *.msg files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace e2e {

// The full path of a host program found along PATH (RunProcess runs paths).
inline std::string Tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (std::filesystem::exists(candidate)) return candidate;
    start = end + 1;
  }
  return name;
}

class CrashmailNode {
 public:
  // Our node is 2:5020/100; mail comes from 2:5020/1 and is exported to
  // 2:5020/2, in FILES.UUE and the further echo areas named.
  explicit CrashmailNode(const std::vector<std::string>& moreAreas = {}) {
    for (const char* sub : {"write", "toss", "tmp", "out", "pkts", "netmail", "bad", "area"})
      std::filesystem::create_directories(dir_ / sub);
    std::string prefs =
        "SYSOP \"Test Sysop\"\n"
        "LOGFILE \"" + dir_ / "crashmail.log" + "\"\n"
        "LOGLEVEL 3\n"
        "DUPEFILE \"" + dir_ / "dupes" + "\" 200\n"
        "DUPEMODE IGNORE\n"
        "DEFAULTZONE 2\n"
        "INBOUND \"" + dir_ / "toss" + "\"\n"
        "OUTBOUND \"" + dir_ / "out" + "\"\n"
        "TEMPDIR \"" + dir_ / "tmp" + "\"\n"
        "CREATEPKTDIR \"" + dir_ / "tmp" + "\"\n"
        "PACKETDIR \"" + dir_ / "pkts" + "\"\n"
        "STATSFILE \"" + dir_ / "stats" + "\"\n"
        "MAXPKTSIZE 10000\n"
        "AKA 2:5020/100.0\n"
        "DOMAIN \"FidoNet\"\n"
        "NODE 2:5020/1.0 \"\" \"\"\n"
        "NODE 2:5020/2.0 \"\" \"\"\n"
        "NETMAIL \"NETMAIL\" 2:5020/100.0 MSG \"" + dir_ / "netmail" + "\"\n"
        "AREA \"BAD\" 2:5020/100.0 MSG \"" + dir_ / "bad" + "\"\n";
    std::string exported;
    for (const std::string& area : moreAreas)
      exported += "AREA \"" + area + "\" 2:5020/100.0\nEXPORT 2:5020/1.0 2:5020/2.0\n";
    testkit::WriteFile(dir_ / "export.prefs", prefs + exported +
                                                  "AREA \"FILES.UUE\" 2:5020/100.0\nEXPORT 2:5020/1.0 2:5020/2.0\n");
    testkit::WriteFile(dir_ / "import.prefs",
                       prefs + "AREA \"FILES.UUE\" 2:5020/100.0 MSG \"" + dir_ / "area" + "\"\n");
  }

  // One echomail message in area from 2:5020/1, body lines LF-ended.
  void Write(const std::string& from, const std::string& subject,
             const std::vector<std::string>& body, const std::string& area = "FILES.UUE") {
    std::string text;
    for (const std::string& line : body) text += line + "\n";
    std::string textFile = dir_ / ("text" + std::to_string(written_++) + ".txt");
    testkit::WriteFile(textFile, text);
    auto r = testkit::RunProcess(Tool("crashwrite"),
                                 {"DIR", dir_ / "write", "FROMNAME", from, "FROMADDR", "2:5020/1",
                                  "TONAME", "All", "SUBJECT", subject, "AREA", area,
                                  "ORIGIN", "A test uplink", "TEXT", textFile});
    ok_ = ok_ && r.exitCode == 0;
  }

  // Tosses every written packet and returns the host paths of the packets
  // exported to 2:5020/2 (moved out of the tosser's directory).
  std::vector<std::string> Export(const std::string& intoDir) {
    auto r = testkit::RunProcess(Tool("crashmail"), {"SETTINGS", dir_ / "export.prefs", "TOSSDIR",
                                               dir_ / "write", "NOSECURITY"});
    ok_ = ok_ && r.exitCode == 0;
    std::vector<std::string> moved;
    for (const std::string& name : testkit::ListDir(dir_ / "pkts")) {
      std::filesystem::rename(dir_ / ("pkts/" + name), intoDir + name);
      moved.push_back(intoDir + name);
    }
    return moved;
  }

  // Tosses one packet (a copy of it) into the FILES.UUE message base and
  // returns the texts of the messages there.
  std::vector<std::string> Import(const std::string& packetHostPath) {
    // The tosser takes only packets named by eight hexadecimal digits.
    std::filesystem::copy_file(packetHostPath, dir_ / "toss/0badcafe.pkt");
    auto r = testkit::RunProcess(Tool("crashmail"), {"SETTINGS", dir_ / "import.prefs", "TOSSDIR",
                                               dir_ / "toss", "NOSECURITY"});
    ok_ = ok_ && r.exitCode == 0;
    std::vector<std::string> texts;
    for (const std::string& name : testkit::ListDir(dir_ / "area")) {
      std::string msg = testkit::ReadFile(dir_ / ("area/" + name));
      if (msg.size() >= 190) texts.push_back(msg.substr(190));  // the stored-message header
    }
    return texts;
  }

  std::vector<std::string> BadMessages() const { return testkit::ListDir(dir_ / "bad"); }
  bool Ok() const { return ok_; }
  // What the tosser said, for failure messages.
  std::string Log() const {
    return testkit::Exists(dir_ / "crashmail.log") ? testkit::ReadFile(dir_ / "crashmail.log") : "";
  }

 private:
  testkit::TempDir dir_;
  int written_ = 0;
  bool ok_ = true;
};

}  // namespace e2e
