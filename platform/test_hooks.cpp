// The VELDRIM_TEST_* hooks that let end-to-end tests run the built programs
// under a fixed clock, a chosen memory or disk figure, or injected faults.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_env.h"
#include "platform/find.h"

namespace platform {

namespace {

const char* Var(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : nullptr;
}

bool ParseClock(const char* text, DateTime* dt) {
  int y, mo, d, h, mi, s;
  if (sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  dt->year = y;
  dt->month = mo;
  dt->day = d;
  dt->hour = h;
  dt->minute = mi;
  dt->second = s;
  dt->hundredths = 0;
  dt->dayOfWeek = DayOfWeek(y, mo, d);
  return true;
}

bool ParseOp(const std::string& name, FaultOp* op) {
  static const struct { const char* name; FaultOp op; } kOps[] = {
      {"write", FaultOp::kWrite},   {"sync", FaultOp::kSync},     {"rename", FaultOp::kRename},
      {"replace", FaultOp::kReplace}, {"link", FaultOp::kLink},   {"create", FaultOp::kCreate},
      {"erase", FaultOp::kErase},   {"mkdir", FaultOp::kMakeDir},
  };
  for (const auto& o : kOps) {
    if (name == o.name) {
      *op = o.op;
      return true;
    }
  }
  return false;
}

// "<packet>=<file>": at the first file-system sync the bytes of file are
// put over the packet's closing word, with a new one behind them, as a
// tosser appends messages to a packet while the sync takes its time.
std::function<void()> LateWriter(const std::string& spec) {
  const size_t eq = spec.rfind('=');
  if (eq == std::string::npos) return nullptr;
  const std::string packet = spec.substr(0, eq), source = spec.substr(eq + 1);
  auto done = std::make_shared<bool>(false);
  return [packet, source, done] {
    if (*done) return;
    *done = true;
    Env* host = HostEnv();
    std::unique_ptr<File> in, out;
    if (host->Open(source, OpenMode::kRead, &in) != kDosOk) return;
    std::string bytes(static_cast<size_t>(std::max<int64_t>(in->Size(), 0)), '\0');
    size_t got = 0;
    if (in->Read(bytes.data(), bytes.size(), &got) != kDosOk) return;
    bytes.resize(got);
    if (host->Open(packet, OpenMode::kReadWrite, &out) != kDosOk) return;
    const int64_t size = out->Size();
    if (size < 2 || out->Seek(size - 2) != kDosOk) return;
    bytes += std::string(2, '\0');
    out->Write(bytes.data(), bytes.size());
  };
}

// "rename:MASK": the program kills itself (SIGKILL) just before a rename
// whose target's name matches the DOS mask, as kill -9 or a crash would
// stop it at that moment.
class KillEnv : public EnvWrapper {
 public:
  KillEnv(Env* target, std::string mask) : EnvWrapper(target), mask_(std::move(mask)) {}
  int Rename(const std::string& from, const std::string& to) override {
    const size_t cut = to.find_last_of("\\/");
    if (WildcardMatch(mask_, cut == std::string::npos ? to : to.substr(cut + 1))) raise(SIGKILL);
    return EnvWrapper::Rename(from, to);
  }

 private:
  std::string mask_;
};

void InstallKillHook() {
  const char* kill = Var("VELDRIM_TEST_KILL");
  if (!kill || std::string(kill).rfind("rename:", 0) != 0) return;
  SetEnv(new KillEnv(GetEnv(), kill + 7));  // lives as long as the program
}

}  // namespace

void InstallTestHooksFromEnvironment(const std::string& argv0) {
  SetProgramPath(argv0);
  const char* clock = Var("VELDRIM_TEST_CLOCK");
  const char* freemem = Var("VELDRIM_TEST_FREEMEM");
  const char* diskfree = Var("VELDRIM_TEST_DISKFREE");
  const char* fault = Var("VELDRIM_TEST_FAULT");
  const char* diskfull = Var("VELDRIM_TEST_DISKFULL");
  const char* lateWriter = Var("VELDRIM_TEST_SYNC_APPEND");
  const char* powerCut = Var("VELDRIM_TEST_POWERCUT");
  if (!clock && !freemem && !diskfree && !fault && !diskfull && !lateWriter && !powerCut) {
    InstallKillHook();
    return;
  }

  FaultEnv* env = new FaultEnv(HostEnv());  // lives as long as the program
  DateTime dt;
  if (clock && ParseClock(clock, &dt)) env->SetClock(dt);
  if (freemem) env->SetFreeMemory(strtoull(freemem, nullptr, 10));
  if (diskfree) env->SetDiskFree(strtoll(diskfree, nullptr, 10));
  if (diskfull) env->SetDiskBudget(strtoll(diskfull, nullptr, 10));
  if (fault) {
    std::stringstream list(fault);
    std::string item;
    while (std::getline(list, item, ',')) {
      size_t colon = item.find(':');
      FaultOp op;
      if (colon == std::string::npos || !ParseOp(item.substr(0, colon), &op)) continue;
      env->FailNth(op, atoi(item.c_str() + colon + 1));
    }
  }
  if (lateWriter) env->OnSync(LateWriter(lateWriter));
  if (powerCut) {
    // "<n>|<world>|<shadow>[|one]": the program exits at the n-th change.
    std::vector<std::string> parts;
    std::stringstream spec(powerCut);
    for (std::string part; std::getline(spec, part, '|');) parts.push_back(part);
    if (parts.size() >= 3)
      env->PowerCut(parts[1], parts[2], atoi(parts[0].c_str()), true,
                    parts.size() > 3 && parts[3] == "one");
  }
  SetEnv(env);
  InstallKillHook();  // around the faults, so it sees what the program asks
}

}  // namespace platform
