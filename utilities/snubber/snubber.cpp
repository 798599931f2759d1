#include "utilities/snubber/snubber.h"

#include <map>

#include "common/program.h"
#include "common/strings.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/stream.h"

namespace {

void Say(const std::string& text) { platform::ConsoleWrite(text + "\r\n"); }

[[noreturn]] void HaltWithMessage(const std::string& message) {
  Say(message);
  throw FatalExit{255};
}

// The UTF-8 form of every code page 866 byte from 80h up, the way back.
const std::map<std::string, char>& Cp866ByUtf8() {
  static const std::map<std::string, char> table = [] {
    std::map<std::string, char> t;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      t.emplace(platform::Cp866ToUtf8(std::string(1, c)), c);
    }
    return t;
  }();
  return table;
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that can't lead.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string ArgumentToCp866(const std::string& arg) {
  std::string out;
  for (size_t i = 0; i < arg.size();) {
    const unsigned char c = static_cast<unsigned char>(arg[i]);
    if (c < 0x80) {
      out += arg[i++];
      continue;
    }
    const size_t n = SequenceLength(c);
    if (n == 0 || i + n > arg.size()) return arg;
    // Only well-formed sequences are in the table, so a miss is either bad
    // UTF-8 or a character code page 866 lacks.
    auto it = Cp866ByUtf8().find(arg.substr(i, n));
    if (it == Cp866ByUtf8().end()) return arg;
    out += it->second;
    i += n;
  }
  return out;
}

std::string JoinParams(const std::vector<std::string>& args) {
  std::string name;
  for (const std::string& a : args) {
    if (!name.empty()) name += ' ';
    name += ArgumentToCp866(a);
  }
  return name;
}

bool IsInTwitList(const std::string& path, const std::string& name) {
  platform::TextReader reader;
  if (reader.Open(path) != platform::kDosOk) return false;
  const std::string wanted = UpperStr(name);
  std::string line;
  while (reader.ReadLine(&line, 255)) {
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';') continue;
    if (UpperStr(line) == wanted) return true;
  }
  return false;
}

void AddTwitName(const std::string& path, const std::string& name) {
  std::string list;
  const int rc = platform::ReadWholeFile(path, &list);
  if (rc != platform::kDosOk && rc != platform::kDosFileNotFound)
    HaltWithMessage("Cannot update twitlist!");
  Say("Adding to twitlist...");
  // Readers stop at the first 1Ah: a name behind it would be lost.
  list = list.substr(0, list.find('\x1A'));
  if (!list.empty() && list.back() != '\n' && list.back() != '\r') list += "\r\n";
  list += name + "\r\n";
  // Written beside the old list and renamed over it: a failed write leaves
  // the old one whole.
  if (platform::WriteFileAtomic(path, list) != platform::kDosOk)
    HaltWithMessage("Cannot update twitlist!");
}

int SnubberMain(const std::vector<std::string>& args) {
  Say("* Snubber v1.0 VELDRIM utility");
  const std::string name = JoinParams(args);
  if (name.empty()) {
    Say("Using: snubber.exe <TwitName>");
    return 0;
  }
  Say("Twitname: '" + name + "'");
  const std::string list = platform::GetEnv()->ProgramDir() + "twitlist.lst";
  if (IsInTwitList(list, name)) {
    Say("Already in twitlist!");
  } else {
    AddTwitName(list, name);
  }
  Say("\xFE Done");
  return 0;
}
