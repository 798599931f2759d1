#include "decoder/last_decoded.h"

#include "base/section_temp.h"
#include "common/settings.h"
#include "common/strings.h"
#include "platform/env.h"

bool WriteLastDecodedList(const std::vector<std::string>& paths) {
  const std::string& target = Settings.LastDecodedList;
  if (target.empty()) return false;
  TSectionTemp file(EnsureBackslash(DirPart(target)), Settings.ListBufSize);
  if (!file.Ok()) return false;
  // Other programs read the list: each path in the form the host knows it.
  for (const std::string& path : paths)
    file.Stream().WriteLine(platform::GetEnv()->HostPath(path));
  if (!file.Stream().Sync()) return false;
  return file.Finish() && file.Commit(target);
}
