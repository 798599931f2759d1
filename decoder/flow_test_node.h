// Test node for the decoder flow: a node in a fresh directory with its
// base, temporary, result and dupe directories, configured through
// ReadConfig, files posted through the section writer as sharutils
// uuencode writes them, a fixed clock, the console captured and a log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dupe_base.h"
#include "base/index_record.h"
#include "base/section_writer.h"
#include "common/config.h"
#include "common/console.h"
#include "common/log.h"
#include "common/settings.h"
#include "decoder/base_walk.h"
#include "decoder/external_decoder.h"
#include "decoder/file_choices.h"
#include "decoder/last_decoded.h"
#include "base/queue_file.h"
#include "decoder/tic.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "tests/testkit/capture_env.h"
#include "tests/testkit/program_state.h"
#include "tests/testkit/testkit.h"

namespace decodetest {

// A console that also holds keys for the walk to read.
class NodeEnv : public testkit::CaptureEnv {
 public:
  explicit NodeEnv(const std::string& programDir) : CaptureEnv(false, programDir) {}
  int PollKey() override {
    if (keys.empty()) return -1;
    int key = static_cast<unsigned char>(keys.front());
    keys.erase(0, 1);
    return key;
  }
  std::string keys;
};

struct PostOptions {
  int sections = 1;    // the uu-code cut into this many sections
  int posted = -1;     // sections that arrive (-1: all)
  std::string before;  // message text in front of the code in section 1
  std::string area = "FIDO.UUE";
  std::string msgDate = "01 Jan 97  12:34:56";
  bool noEnd = false;  // the code stops short of its "end" line
};

class Node {
 public:
  // config: lines added to the node's own; "{D}" stands for its directory.
  explicit Node(const std::string& config = "") : env_(dir_.path()) {
    for (const char* d : {"uue", "bad", "temp", "result", "dupe"})
      std::filesystem::create_directories(dir_ / d);
    testkit::ResetProgramState();
    Settings.NoColor = 1;
    platform::DateTime now;
    now.year = 1998, now.month = 3, now.day = 5, now.hour = 13, now.minute = 4, now.second = 5;
    env_.SetClock(now);
    previous_ = platform::SetEnv(&env_);
    CreateConfigLists();
    std::string text = BaseConfig() + config;
    for (size_t p = text.find("{D}"); p != std::string::npos; p = text.find("{D}", p))
      text.replace(p, 3, dir_.path());
    testkit::WriteFile(dir_ / "VELDRIM.CFG", text);
    ReadConfig(dir_ / "VELDRIM.CFG");
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
    run_.Decoders.Decoder = platform::FindProgram("uudecode");
    dupes_.Init();
    run_.Dupes = &dupes_;
  }
  ~Node() {
    run_.Dupes = nullptr;
    dupes_.Done();
    platform::SetEnv(previous_);
    testkit::ResetProgramState();
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string BaseConfig() const {
    const std::string& d = dir_.path();
    return "UUE_PATH " + d + "uue\nBAD_PATH " + d + "bad\nTEMP_PATH " + d + "temp\nRESULT_PATH " +
           d + "result\nDUPE_PATH " + d +
           "dupe\nLOGGING FULL\nDECODERNAME uudecode\nDECODERPARAMS -o %F %S\n";
  }

  // The text sharutils uuencode writes for content under name.
  std::string Uuencode(const std::string& name, const std::string& content) {
    static std::map<std::pair<std::string, std::string>, std::string> done;
    auto it = done.find({name, content});
    if (it != done.end()) return it->second;
    const std::string source = dir_ / "uuencode.in";
    testkit::WriteFile(source, content);
    testkit::ProcResult r = testkit::RunProcess("uuencode", {source, name});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::filesystem::remove(source);
    return done[{name, content}] = r.out;
  }

  // Posts content under name in area, through the section writer.
  void Post(const std::string& name, const std::string& content, const PostOptions& o = {}) {
    std::vector<std::string> lines;
    const std::string text = Uuencode(name, content);
    for (size_t p = 0; p < text.size();) {
      size_t e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      lines.push_back(text.substr(p, e - p));
      p = e + 1;
    }
    // begin line, data lines, "`", "end".
    const std::string begin = lines.front();
    std::vector<std::string> data(lines.begin() + 1, lines.end() - 2);
    const int n = o.sections;
    const int arrive = o.posted < 0 ? n : o.posted;
    const size_t per = (data.size() + n - 1) / n;
    TSectionWriter writer;
    for (int i = 1; i <= arrive; ++i) {
      std::string msg;
      if (n > 1)
        msg += "section " + std::to_string(i) + " of " + std::to_string(n) + " of file " + name +
               "    < uuencode by test >\r\r";
      if (i == 1) msg += Cr(o.before) + begin + "\r";
      for (size_t k = (i - 1) * per; k < std::min(data.size(), i * per); ++k) msg += data[k] + "\r";
      if (i == n && !o.noEnd) msg += "`\rend\r";
      TCurSection section;
      section.FileName = name;
      section.SectionNo = static_cast<uint16_t>(i);
      section.IsLast = i == n;
      section.MsgFrom = "Ann Smith";
      section.MsgTo = "All";
      section.Subj = "new files";
      section.FromAddr = "2:5020/1042";
      section.Area = o.area;
      section.MsgDate = o.msgDate;
      section.MsgNumber = static_cast<uint16_t>(i);
      section.TextSize = static_cast<uint16_t>(msg.size());
      writer.WriteSection(section, msg);
    }
  }

  // Decodes the whole base; returns the console text of the run.
  std::string Decode(const std::string& mask = "*.J*") {
    env_.out.clear();
    SearchBase(run_, mask);
    return env_.out;
  }

  // The index files of the base, and each loaded.
  std::vector<std::string> Indexes() {
    std::vector<std::string> names;
    for (const std::string& n : testkit::ListDir(Settings.UuePath))
      if (IsIndexFileName(n)) names.push_back(n);
    return names;
  }
  std::unique_ptr<TIndexRecord> LoadIndex(const std::string& name) {
    platform::BufStream s(Settings.UuePath + name, platform::OpenMode::kRead);
    return TIndexRecord::Load(s);
  }
  // Rewrites an index file after a change to its record.
  template <typename Change>
  void ChangeIndex(const std::string& name, Change change) {
    std::unique_ptr<TIndexRecord> r = LoadIndex(name);
    ASSERT_TRUE(r);
    change(*r);
    platform::BufStream s(Settings.UuePath + name, platform::OpenMode::kCreate);
    r->Store(s);
    ASSERT_TRUE(s.Close());
  }

  // Every file under a directory of the node, with its content.
  std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& n : testkit::ListDir(dir_ / dir))
      if (!std::filesystem::is_directory(dir_ / (dir + "/" + n)))
        files[n] = testkit::ReadFile(dir_ / (dir + "/" + n));
    return files;
  }
  // The log so far; the log goes on in a new one after it.
  std::string LogText() {
    std::string text = testkit::ClosedLogText(dir_ / "VELDRIM.LOG");
    Log = new TLogFile(dir_ / "VELDRIM.LOG", "test");
    return text;
  }
  int64_t DupeRecords() {
    dupes_.Done();
    int64_t n =
        static_cast<int64_t>(testkit::ReadFile(dir_ / "veldrim.dup").size()) / kDupeRecordSize;
    dupes_.Init();
    return n;
  }

  std::string Path(const std::string& rel) const { return dir_ / rel; }
  NodeEnv& env() { return env_; }
  // The decoder run the node's decodes go through.
  TDecoderRun& run() { return run_; }

  static std::string Cr(std::string text) {
    for (char& c : text)
      if (c == '\n') c = '\r';
    return text;
  }

 private:
  testkit::TempDir dir_;
  NodeEnv env_;
  platform::Env* previous_ = nullptr;
  TDupeBase dupes_;
  TDecoderRun run_;
};

// Console text as the terminal gets it (code page 866 as UTF-8).
inline std::string Screen(const std::string& cp866) { return platform::Cp866ToUtf8(cp866); }

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A file's content for the flow tests: 2000 bytes, the same on every run.
inline const std::string kContent = [] {
  std::string s;
  for (int i = 0; i < 2000; ++i) s += static_cast<char>((i * 7 + i / 13) & 0xFF);
  return s;
}();

// Each fragment appears, in this order.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& fragments) {
  size_t pos = 0;
  for (const std::string& f : fragments) {
    size_t found = text.find(f, pos);
    ASSERT_NE(found, std::string::npos) << "missing \"" << f << "\" after " << pos << " in:\n"
                                        << text;
    pos = found + f.size();
  }
}

// An earlier run placed the file and the sysop took it away again.
inline void DecodedBefore(Node& node) {
  node.Post("FOO.BIN", kContent);
  node.Decode();
  std::filesystem::remove(node.Path("result/FOO.BIN"));
  node.run().Counters = TDecoderCounters{};
  node.run().LastDecoded.clear();
}

// A file whose uu-code lacks its end: the external decoder fails on it.
inline void PostWithoutEnd(Node& node) {
  PostOptions o;
  o.noEnd = true;
  node.Post("FOO.BIN", kContent, o);
}

}  // namespace decodetest
