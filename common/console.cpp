#include "common/console.h"

#include <list>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "platform/console.h"
#include "platform/crash.h"
#include "platform/env.h"
#include "platform/process.h"

namespace {

// A stretch of held output, or a place with what was written into it.
struct THeldPiece {
  std::string out;  // standard output bytes, escapes included
  std::vector<std::function<void()>> log;
  int place = 0;  // non-zero: a place
  bool filled = false;
  int attr = 0;  // the console attribute at the place
};

struct THold {
  bool open = false;
  bool flushing = false, settling = false;
  std::list<THeldPiece> pieces;  // up to the last place
  THeldPiece tail;               // written since
  std::vector<std::function<void()>>* logTarget = nullptr;
  int lastPlace = 0;
  void (*settler)() = nullptr;
};

THold& Held() {
  static THold hold;
  return hold;
}

void Route(std::string* out, std::vector<std::function<void()>>* log) {
  platform::ConsoleCapture(out);
  Held().logTarget = log;
}

void RouteToTail() {
  THold& h = Held();
  Route(&h.tail.out, &h.tail.log);
}

void Emit(const THeldPiece& piece) {
  if (!piece.out.empty()) platform::GetEnv()->WriteStdout(piece.out);
  for (const auto& write : piece.log) write();
}

// Writes out what precedes the first empty place (all: everything); each
// piece leaves the hold before it is written, so a failure loses no other.
void Flush(bool all) {
  THold& h = Held();
  if (h.flushing || !h.open) return;
  h.flushing = true;
  Route(nullptr, nullptr);
  struct Done {
    ~Done() {
      THold& h = Held();
      h.flushing = false;
      if (h.open) RouteToTail();
    }
  } done;
  while (!h.pieces.empty()) {
    if (!all && h.pieces.front().place != 0 && !h.pieces.front().filled) return;
    THeldPiece piece = std::move(h.pieces.front());
    h.pieces.pop_front();
    Emit(piece);
  }
  THeldPiece tail = std::move(h.tail);
  h.tail = THeldPiece{};
  h.open = false;
  Emit(tail);
}

// A fatal signal: the held console text before the report (best effort).
void FlushOnCrash() {
  THold& h = Held();
  if (!h.open) return;
  platform::ConsoleCapture(nullptr);
  h.open = false;
  for (const THeldPiece& piece : h.pieces) platform::GetEnv()->WriteStdout(piece.out);
  platform::GetEnv()->WriteStdout(h.tail.out);
}

bool ColorOff() {
  if (Settings.NoColor) platform::ConsoleEnableColor(false);
  return Settings.NoColor != 0;
}

}  // namespace

// The attribute in force when the program started.
int& NormalAttr() {
  static int attr = platform::ConsoleGetAttr();
  return attr;
}

void SetColor(int color) {
  NormalAttr();  // the first change must not become the normal attribute
  if (ColorOff()) return;
  platform::ConsoleSetAttr((platform::ConsoleGetAttr() & 0xF0) | (color & 0x0F));
}

void WriteColored(const std::string& text, int color) {
  if (Settings.Quiet) return;
  int attr = platform::ConsoleGetAttr();
  SetColor(color);
  platform::ConsoleWrite(text);
  if (!ColorOff()) platform::ConsoleSetAttr(attr);
}

void WriteMsg(const std::string& text) {
  ColorOff();
  if (Settings.Quiet) return;
  platform::ConsoleWrite(text);
}

void WriteError(const std::string& text) {
  ReleaseHeld();
  if (!Settings.Quiet) SetColor(kColorError);
  platform::ConsoleWriteError(text);
  if (!Settings.Quiet) RestoreNormalAttr();
}

void RememberNormalAttr() { NormalAttr() = platform::ConsoleGetAttr(); }

void RestoreNormalAttr() {
  if (ColorOff()) return;
  platform::ConsoleSetAttr(NormalAttr());
}

bool EraseIfExists(const std::string& fileName) {
  // The name is looked up as it stands: a wildcard never selects files.
  uint8_t attr = 0;
  platform::Env* env = platform::GetEnv();
  if (env->GetAttr(fileName, &attr) != platform::kDosOk || (attr & platform::kAttrDirectory))
    return true;
  return env->Erase(fileName) == platform::kDosOk;
}

int MarkHeldPlace() {
  THold& h = Held();
  if (!h.open) {
    h.open = true;
    platform::SetBeforeChildRuns(&ReleaseHeld);
    platform::SetCrashFlush(&FlushOnCrash);
  }
  if (!h.tail.out.empty() || !h.tail.log.empty()) {
    h.pieces.push_back(std::move(h.tail));
    h.tail = THeldPiece{};
  }
  THeldPiece place;
  place.place = ++h.lastPlace;
  place.attr = platform::ConsoleGetAttr();
  h.pieces.push_back(std::move(place));
  RouteToTail();
  return h.lastPlace;
}

void FillHeldPlace(int place, const std::function<void()>& write) {
  THold& h = Held();
  THeldPiece* piece = nullptr;
  for (THeldPiece& p : h.pieces)
    if (p.place == place) piece = &p;
  if (!piece || piece->filled || h.flushing) {
    write();  // its place is gone: the text comes where output is now
    return;
  }
  // The attribute moves to the place's and back without a byte: the text
  // before and after the place was written in those.
  const int now = platform::ConsoleGetAttr();
  std::string unsent;
  platform::ConsoleCapture(&unsent);
  platform::ConsoleSetAttr(piece->attr);
  Route(&piece->out, &piece->log);
  piece->filled = true;
  {
    struct Back {
      THeldPiece* piece;
      int now;
      ~Back() {
        platform::ConsoleSetAttr(piece->attr);
        std::string unsent;
        platform::ConsoleCapture(&unsent);
        platform::ConsoleSetAttr(now);
        RouteToTail();
      }
    } back{piece, now};
    write();
  }
  Flush(false);
}

void ReleaseHeld() {
  THold& h = Held();
  if (!h.open) return;
  // Best effort: whatever the settler meets, what is held still comes out.
  if (h.settler && !h.settling) {
    h.settling = true;
    try {
      h.settler();
    } catch (...) {
    }
    h.settling = false;
  }
  try {
    Flush(true);
  } catch (...) {
  }
}

void SetHeldSettler(void (*settle)()) { Held().settler = settle; }

bool OutputHeld() { return Held().open; }

bool HoldLogWrite(std::function<void()> write) {
  THold& h = Held();
  if (!h.logTarget) return false;
  h.logTarget->push_back(std::move(write));
  return true;
}
