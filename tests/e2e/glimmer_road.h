// The base Glimmer is tested on, made the way a node gets one: files
// uuencoded by sharutils, posted over several messages with crashwrite in
// one echo area each, tossed and exported by crashmail, read by the built
// scan, one file decoded by the built decode (its queue file in the
// description directory), then the index and queue files set back in time
// with touch. The node's directory is Glimmer's program directory.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/e2e/crashmail_node.h"
#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"
#include "tests/e2e/section_poster.h"
#include "tests/testkit/testkit.h"

namespace e2e {

// One posted file: the sections sent (numbers from 1) of how many, and the
// time its index or queue file is given afterwards (Glimmer runs on
// 2026-12-31 12:00:00 UTC).
struct RoadFile {
  std::string name;
  std::string area;
  size_t size;
  int total;
  std::vector<int> sent;
  std::string touched;
  bool decoded = false;
  std::string from = "Ivan Poster";
};

// A complete file and an incomplete one of today, a complete one 3 days
// old, an incomplete one 14 days old (DAYS2KEEP 14: purgeable) and a
// decoded one of yesterday, in areas whose order is not that of the names.
inline const std::vector<RoadFile>& RoadFiles() {
  static const std::vector<RoadFile> files = {
      {"READY.ZIP", "A.FILES", 6000, 2, {1, 2}, "2026-12-31 10:00:00"},
      {"PART.ZIP", "B.FILES", 6000, 3, {1}, "2026-12-31 09:00:00"},
      {"OLD.LZH", "C.FILES", 3000, 2, {1, 2}, "2026-12-28 09:00:00"},
      // A sender name holding a terminal's clear-screen sequence.
      {"STALE.ARJ", "D.FILES", 9000, 3, {1, 3}, "2026-12-17 09:00:00", false, "Evil \x1b[2J Poster"},
      {"DEC.ZIP", "E.FILES", 2000, 1, {1}, "2026-12-30 09:00:00", true},
  };
  return files;
}

// The line the poster of DEC.ZIP writes above its uu-code: it becomes the
// file's description.
inline const char kRoadDescription[] = "Best space game of the year";

class GlimmerRoad : public DecodeNode {
 public:
  // Posts, scans, decodes and touches; extra lines go into VELDRIM.CFG.
  void Build(const std::vector<std::string>& extra = {}) {
    std::filesystem::create_directories(Path("flags"));
    std::vector<std::string> config = {"COPYDESCRIPTION INDEX " + Path("desc/"), "DAYS2KEEP 14", "ERASEAFTERDECODING YES",
                                       "FLAGS_PATH " + Path("flags/")};
    config.insert(config.end(), extra.begin(), extra.end());
    ConfigureDecoder(config);

    std::vector<std::string> areas;
    for (const RoadFile& f : RoadFiles()) areas.push_back(f.area);
    CrashmailNode uplink(areas);
    uint32_t seed = 1;
    for (const RoadFile& f : RoadFiles()) {
      data_[f.name] = poster::SampleData(f.size, seed++);
      size_t lines = (f.size / 45 + f.total) / f.total;  // f.total sections
      auto sections = SharutilsSections(f.name, data_[f.name], lines);
      ASSERT_EQ(sections.size(), static_cast<size_t>(f.total)) << f.name;
      for (int n : f.sent) {
        std::vector<std::string> body = sections[n - 1];
        if (f.decoded) body.insert(body.begin(), {kRoadDescription, ""});
        uplink.Write(f.from, f.name + " [" + std::to_string(n) + "/" +
                                        std::to_string(f.total) + "]",
                     body, f.area);
      }
    }
    ASSERT_FALSE(uplink.Export(Inbound()).empty()) << uplink.Log();
    ASSERT_TRUE(uplink.Ok()) << uplink.Log();
    auto scan = Scan();
    ASSERT_EQ(scan.exitCode, 0) << scan.out;

    for (const RoadFile& f : RoadFiles()) {
      if (!f.decoded) continue;
      auto decode = Decode({"-Run", "-NoColor", "-F" + f.name});
      ASSERT_EQ(decode.exitCode, 0) << decode.out;
      ASSERT_TRUE(testkit::Exists(Files() + f.name)) << decode.out;
    }

    // The index files left, by the file they describe, and the queue file.
    for (const std::string& name : testkit::ListDir(Base())) {
      if (Upper(std::filesystem::path(name).extension().string()).rfind(".J", 0) != 0) continue;
      platform::BufStream in(Base() + name, platform::OpenMode::kRead);
      auto r = TIndexRecord::Load(in);
      in.Close();
      ASSERT_TRUE(r) << name;
      index_[r->FileName] = Base() + name;
    }
    auto queue = testkit::ListDir(Path("desc/"));
    ASSERT_EQ(queue.size(), 1u);
    for (const RoadFile& f : RoadFiles()) {
      ASSERT_EQ(index_.count(f.name), f.decoded ? 0u : 1u) << f.name;
      std::string path = f.decoded ? Path("desc/") + queue[0] : index_[f.name];
      auto touch = testkit::RunProcess(Tool("touch"), {"-d", f.touched, path}, {"TZ=UTC"});
      ASSERT_EQ(touch.exitCode, 0) << touch.out;
    }
  }

  const std::string& Data(const std::string& name) { return data_[name]; }
  // The size the list counts for name: the index record's TotalBytes, or
  // the decoded file's size.
  long Bytes(const std::string& name) {
    if (!index_.count(name)) return static_cast<long>(data_[name].size());
    return Record(name)->TotalBytes;
  }
  // The record of the index file of name, as scan stored it.
  std::unique_ptr<TIndexRecord> Record(const std::string& name) {
    platform::BufStream in(index_[name], platform::OpenMode::kRead);
    return TIndexRecord::Load(in);
  }

 private:
  std::map<std::string, std::string> data_;
  std::map<std::string, std::string> index_;
};

}  // namespace e2e
