/*
 * Polls one key per call: Esc is reported on the console and in the log, others are dropped.
 */
#include "decoder/esc_poll.h"

#include "common/console.h"
#include "common/log.h"
#include "platform/env.h"

namespace {

constexpr int kEsc = 27;

}  // namespace

bool CheckUserAbort() {
  if (platform::GetEnv()->PollKey() != kEsc) return false;
  WriteColored("Aborted by user!\r\n", kColorError);
  LogLine("! Aborted by user", kLogPlain);
  return true;
}
