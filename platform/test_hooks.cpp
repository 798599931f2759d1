// The VELDRIM_TEST_* hooks that let end-to-end tests run the built programs
// under a fixed clock, a chosen memory or disk figure, or injected faults.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/fault_env.h"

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

}  // namespace

void InstallTestHooksFromEnvironment(const std::string& argv0) {
  SetProgramPath(argv0);
  const char* clock = Var("VELDRIM_TEST_CLOCK");
  const char* freemem = Var("VELDRIM_TEST_FREEMEM");
  const char* diskfree = Var("VELDRIM_TEST_DISKFREE");
  const char* fault = Var("VELDRIM_TEST_FAULT");
  const char* diskfull = Var("VELDRIM_TEST_DISKFULL");
  if (!clock && !freemem && !diskfree && !fault && !diskfull) return;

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
  SetEnv(env);
}

}  // namespace platform
