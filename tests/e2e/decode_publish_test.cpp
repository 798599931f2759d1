// The files of a decode run that other programs take by their name pattern,
// the report message a tosser exports and the TICs a file echo hatches,
// appear whole under their final names or not at all: the kernel's own
// record of the directories (inotify) during a run of the built decode
// shows every final name made by a rename of a finished temporary, and a
// run killed just before it places them leaves only temporaries, which the
// next run removes with a log line.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/e2e/decode_node.h"
#include "tests/e2e/node_check.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;
using e2e::DecodeNode;
using e2e::HasExtension;
using testkit::ReadFile;

const std::string kReportEnd = "\r\n...end of report.\r\n--- VELDRIM v1.5/DPMI\r\n";

// What happened to the names of some directories, as the kernel saw it.
class DirWatch {
 public:
  struct Event {
    std::string dir, name;
    uint32_t mask, cookie;
  };
  explicit DirWatch(const std::vector<std::string>& dirs) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const std::string& dir : dirs)
      wds_[inotify_add_watch(fd_, dir.c_str(),
                             IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_DELETE)] = dir;
  }
  ~DirWatch() { close(fd_); }
  bool Ok() const { return fd_ >= 0 && wds_.count(-1) == 0; }
  // The events so far, in their order.
  std::vector<Event> Take() {
    std::vector<Event> events;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->mask & IN_Q_OVERFLOW) ADD_FAILURE() << "inotify queue overflow";
        events.push_back({wds_[e->wd], e->len ? e->name : "", e->mask, e->cookie});
        p += sizeof(inotify_event) + e->len;
      }
    }
    return events;
  }

 private:
  int fd_ = -1;
  std::map<int, std::string> wds_;
};

// Every name of ext in dir came into being by the rename of a temporary
// (prefix nnn.$$$) that was never written to after it, and nothing was
// created or written under it. The final names made, in their order.
std::vector<std::string> CheckPlacedWhole(const std::vector<DirWatch::Event>& events,
                                          const std::string& dir, const std::string& ext,
                                          const std::string& tempPrefix) {
  std::vector<std::string> placed;
  std::map<uint32_t, std::string> movedFrom;  // cookie -> name
  std::map<std::string, bool> renamedAway;    // temporaries already renamed
  for (const DirWatch::Event& e : events) {
    if (e.dir != dir) continue;
    if (e.mask & IN_MOVED_FROM) {
      movedFrom[e.cookie] = e.name;
      renamedAway[e.name] = true;
    }
    if (!HasExtension(e.name, ext)) {
      if ((e.mask & IN_MODIFY) && renamedAway[e.name])
        ADD_FAILURE() << e.name << " written after it was renamed";
      continue;
    }
    // Our handle, held through the rename, is closed behind it.
    if (e.mask & IN_CLOSE_WRITE) continue;
    if (e.mask & IN_MOVED_TO) {
      const std::string from = movedFrom[e.cookie];
      EXPECT_TRUE(from.rfind(tempPrefix, 0) == 0 && HasExtension(from, ".$$$"))
          << e.name << " came from '" << from << "'";
      placed.push_back(e.name);
    } else {
      ADD_FAILURE() << e.name << " created or written under its final name (mask " << std::hex
                    << e.mask << ")";
    }
  }
  return placed;
}

// A node whose decode run reports by netmail and hatches a TIC for each
// file, with two files in its base.
struct PublishNode {
  DecodeNode node;
  PublishNode() {
    fs::copy_file(std::string(VELDRIM_SOURCE_DIR) + "/examples/HATCH.TPL", node.Dir() + "HATCH.TPL");
    node.ConfigureDecoder({"UPDATEFILESBBS YES", "POSTSTAT MSG 2:5020/100 " + node.Netmail(),
                           "TICMODE HATCH 2:5020/100 " + Tic(), "TICAREANAME UUEFILES FILES.UUE"});
    ok = node.PostAndScan({{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}).exitCode == 0;
  }
  std::string Tic() const { return node.Path("tic/"); }
  testkit::ProcResult Decode(const std::vector<std::string>& env = {}) const {
    return node.Decode({"/RUN", "-NoColor"}, env);
  }
  // The log lines of the removals of a killed run's temporaries.
  int StaleRemovals(const std::string& path) const {
    return testkit::CountOf(ReadFile(node.Log()), "Stale temporary removed: " + path + "\r\n");
  }
  bool ok = false;
};

TEST(DecodePublish, TheReportAndTheTicsGetTheirNamesOnlyWhenWhole) {
  PublishNode n;
  ASSERT_TRUE(n.ok);
  DirWatch watch({n.node.Netmail(), n.Tic()});
  ASSERT_TRUE(watch.Ok());
  auto r = n.Decode();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(Contains(r.out, "Ok: 2")) << r.out;
  const auto events = watch.Take();

  EXPECT_EQ(CheckPlacedWhole(events, n.node.Netmail(), ".MSG", "VLDR"),
            std::vector<std::string>{"2.msg"});
  EXPECT_EQ(testkit::ListDir(n.node.Netmail()), std::vector<std::string>{"2.msg"});
  const std::string msg = ReadFile(n.node.Netmail() + "2.msg");
  EXPECT_TRUE(Contains(msg, "ONE.TXT") && Contains(msg, "TWO.TXT")) << msg;
  EXPECT_EQ(msg.substr(msg.size() - kReportEnd.size()), kReportEnd);

  const auto tics = CheckPlacedWhole(events, n.Tic(), ".TIC", "VLDT");
  EXPECT_EQ(tics, (std::vector<std::string>{"00000000.TIC", "00000001.TIC"}));
  EXPECT_EQ(testkit::ListDir(n.Tic()), tics);
  for (const std::string& tic : tics)
    EXPECT_TRUE(Contains(ReadFile(n.Tic() + tic), "Area UUEFILES")) << tic;
}

// Killed just before it names its first file of the kind, the run leaves
// that one as a whole temporary and no final name; the next run removes
// the temporaries and logs each removal.
TEST(DecodePublish, AKilledRunLeavesOnlyTemporariesAndTheNextRunRemovesThem) {
  // The names left, with a temporary as its prefix and "$$$".
  struct Case {
    const char* mask;
    std::vector<std::string> netmail, tic;  // after the killed run
  } cases[] = {
      {"*.MSG", {"VLDR"}, {"00000000.TIC", "00000001.TIC"}},
      {"*.TIC", {"VLDR"}, {"VLDT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    PublishNode n;
    ASSERT_TRUE(n.ok);
    auto killed = n.Decode({std::string("VELDRIM_TEST_KILL=rename:") + c.mask});
    ASSERT_EQ(killed.exitCode, 128 + 9) << killed.out;
    std::vector<std::string> temps;
    for (const auto& [dir, want] : {std::pair{n.node.Netmail(), c.netmail}, std::pair{n.Tic(), c.tic}}) {
      const auto names = testkit::ListDir(dir);
      ASSERT_EQ(names.size(), want.size()) << dir;
      for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].rfind(want[i], 0), 0u) << names[i];
        if (HasExtension(names[i], ".$$$")) temps.push_back(dir + names[i]);
      }
    }
    // The one it was about to name is whole.
    const std::string whole = ReadFile(temps.back());
    if (std::string(c.mask) == "*.MSG") {
      ASSERT_GT(whole.size(), kReportEnd.size());
      EXPECT_EQ(whole.substr(whole.size() - kReportEnd.size()), kReportEnd);
    } else {
      EXPECT_TRUE(Contains(whole, "Area UUEFILES")) << whole;
    }

    auto next = n.Decode();
    ASSERT_EQ(next.exitCode, 0) << next.out;
    for (const std::string& temp : temps) {
      EXPECT_EQ(n.StaleRemovals(temp), 1) << temp;
      EXPECT_FALSE(testkit::Exists(temp)) << temp;
    }
    for (const std::string& dir : {n.node.Netmail(), n.Tic()})
      for (const std::string& name : testkit::ListDir(dir))
        EXPECT_FALSE(HasExtension(name, ".$$$")) << dir + name;
  }
}

}  // namespace
