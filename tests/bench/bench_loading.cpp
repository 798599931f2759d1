// The viewer's loading benchmark (not a test): builds a base of index files
// and a description directory of queue files, then times LoadBase with
// fresh caches and without them against a plain listing of the base
// directory plus one read of every index file. The slow-loading modes time
// slow loading alone, without a screen or on the terminal with the wait box
// and the bottom line, as Glimmer shows them (run-loading-bench.sh runs
// that one in tmux).
//
//   bench_loading <work dir> [index files] [queue files]
//   bench_loading --make-base <work dir> <index files>
//   bench_loading --slow <work dir> [--screen <result file>]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/queue_file.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "platform/tui/terminal.h"
#include "viewer/base_loading.h"
#include "viewer/glimmer.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_setup.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool MakeBase(const std::string& base, const std::string& desc, unsigned indexes, unsigned queues) {
  platform::Env* env = platform::GetEnv();
  platform::DateTime d = env->Now();
  d.day = d.day > 1 ? d.day - 1 : 1;
  d.hour = 12, d.minute = d.second = 0;
  const uint32_t time = platform::PackDosTime(d);
  for (unsigned i = 0; i < indexes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X.J00", i);
    TIndexRecord r(std::string("FILE") + std::to_string(i) + ".ZIP", name, static_cast<int32_t>(i));
    r.Area = "R50.FILES." + std::to_string(i % 40);
    r.MsgFrom = "Old Poster";
    r.MsgTo = "All";
    r.Comment = "benchmark file";
    r.MsgDate = "01 Jan 26  00:00:00";
    r.TotalSections = 3;
    for (uint16_t n = 1; n <= 3; ++n)
      r.AddSection(std::to_string(i) + "_" + std::to_string(n) + ".UUE", n, n == 3, 0, 0, 4000);
    r.IsComplete();
    {
      platform::BufStream out(base + name, platform::OpenMode::kCreate);
      r.Store(out);
      if (!out.Close()) return false;
    }
    if (env->SetFileTime(base + name, time) != platform::kDosOk) return false;
  }
  SetQueueDir(desc);
  for (unsigned i = 0; i < queues; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X.J00", i);
    TIndexRecord r(std::string("FILE") + std::to_string(i) + ".ZIP", name, 0);
    r.Area = "R50.FILES";
    if (!WriteQueueFile(r, "/nonexistent/FILE.ZIP", "", "ZIP", 1000)) return false;
    std::string q = name;
    q.replace(q.size() - 3, 3, "Q00");
    if (env->SetFileTime(desc + q, time) != platform::kDosOk) return false;
  }
  return true;
}

// The reference: one listing and one whole read of every index file.
double PlainListingAndRead(const std::string& base) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<platform::FindEntry> found;
  platform::GetEnv()->FindFiles(base + "*.j??", platform::kAttrArchive, &found);
  std::vector<char> buf(2048);
  size_t total = 0;
  for (const auto& e : found) {
    platform::BufStream s(base + e.realName, platform::OpenMode::kRead, 2048);
    int64_t size = s.GetSize();
    std::vector<char> data(static_cast<size_t>(size > 0 ? size : 0));
    if (!data.empty()) s.Read(data.data(), data.size());
    total += data.size();
  }
  if (total == 0) std::fprintf(stderr, "nothing read\n");
  return Seconds(t0);
}

double TimedLoad(TViewerState& state) {
  auto t0 = std::chrono::steady_clock::now();
  auto view = LoadBase(state);
  double t = Seconds(t0);
  if (view->Count() == 0) std::fprintf(stderr, "empty view\n");
  return t;
}

// Slow loading of the base in work, without a screen or on the terminal;
// the seconds go to standard output or, with a screen, to resultFile.
int SlowLoading(const std::string& work, const std::string& resultFile) {
  ViewerConfig.UuePath = work + "base/";
  ViewerConfig.DescriptionDir.clear();
  ViewerSetup.Options &= ~kOptFastIndexLoading;
  TViewerState state;
  double t = 0;
  if (resultFile.empty()) {
    auto t0 = std::chrono::steady_clock::now();
    LoadIndexFiles(state);
    t = Seconds(t0);
  } else {
    if (!tui::TerminalAvailable()) {
      std::fprintf(stderr, "bench_loading: --screen needs a terminal\n");
      return 1;
    }
    {
      tui::TTerminalBackend backend;
      TViewerApp app(&backend);
      app.InitViews();
      TScreenLoadingUi ui(app);
      auto t0 = std::chrono::steady_clock::now();
      LoadIndexFiles(state, &ui);
      t = Seconds(t0);
    }
  }
  const size_t loaded = state.records.size();
  state.records.clear();
  if (loaded == 0) std::fprintf(stderr, "bench_loading: nothing loaded\n");
  if (resultFile.empty()) {
    std::printf("%.3f\n", t);
    return 0;
  }
  std::FILE* f = std::fopen(resultFile.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "%.3f\n", t);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--make-base" || mode == "--slow") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: bench_loading --make-base <work dir> <index files> | --slow <work dir> [--screen <result file>]\n");
      return 2;
    }
    platform::SetProgramPath(argv[0]);
    std::string work = argv[2];
    if (work.back() != '/') work += '/';
    if (mode == "--slow")
      return SlowLoading(work, argc > 4 && std::string(argv[3]) == "--screen" ? argv[4] : "");
    for (const char* d : {"", "base", "desc"}) platform::GetEnv()->MakeDir(work + d);
    const unsigned indexes = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 60000;
    if (!MakeBase(work + "base/", work + "desc/", indexes, 0)) {
      std::fprintf(stderr, "bench_loading: can't build the base\n");
      return 1;
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_loading <work dir> [index files] [queue files]\n");
    return 2;
  }
  platform::SetProgramPath(argv[0]);
  std::string work = argv[1];
  if (work.back() != '/') work += '/';
  const unsigned indexes = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20000;
  const unsigned queues = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2000;
  platform::Env* env = platform::GetEnv();
  for (const char* d : {"", "base", "desc", "prog"}) env->MakeDir(work + d);
  const std::string base = work + "base/", desc = work + "desc/";
  std::printf("== Generating %u index files and %u queue files\n", indexes, queues);
  if (!MakeBase(base, desc, indexes, queues)) {
    std::fprintf(stderr, "bench_loading: can't build the base\n");
    return 1;
  }
  ViewerConfig.UuePath = base;
  ViewerConfig.DescriptionDir = desc;
  SetQueueDir(desc);
  TViewerState state;
  state.baseCachePath = work + "prog/uu_base.ndx";
  state.decodedCachePath = work + "prog/decoded.ndx";
  ViewerSetup.Filter = 0xFF;

  const double plain = PlainListingAndRead(base);
  ViewerSetup.Options &= ~kOptFastIndexLoading;
  const double slow = TimedLoad(state);
  ViewerSetup.Options |= kOptFastIndexLoading;
  const double fastCold = TimedLoad(state);  // no caches yet: every file from disk
  WriteBaseCache(state);
  const double fastWarm = TimedLoad(state);  // fresh caches
  const double fastWarm2 = TimedLoad(state);
  const double warm = fastWarm < fastWarm2 ? fastWarm : fastWarm2;
  state.records.clear();

  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("\nplain listing + one read per index:  %.3f s\n", plain);
  std::printf("LoadBase, fresh caches:              %.3f s  (target under 1 s: %s)\n", warm,
              verdict(warm < 1.0));
  std::printf("LoadBase, no caches (slow loading):  %.3f s  %.2fx  (target 3x: %s)\n", slow,
              plain > 0 ? slow / plain : 0, verdict(slow <= 3 * plain));
  std::printf("LoadBase, no caches (fast loading):  %.3f s  %.2fx  (target 3x: %s)\n", fastCold,
              plain > 0 ? fastCold / plain : 0, verdict(fastCold <= 3 * plain));
  return 0;
}
