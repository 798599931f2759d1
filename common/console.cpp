#include "common/console.h"

#include "common/settings.h"
#include "platform/console.h"
#include "platform/env.h"

namespace {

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
