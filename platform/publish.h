// Placing a finished file under a name other programs pick up by its
// pattern (a tosser's *.msg, a file echo's *.TIC): the file is written under
// a temporary name they don't match, put on disk, and only then renamed to
// a free final name, so it appears whole or not at all.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Renames the finished file temp to the first free name nextName gives,
// never over an existing file: a name another program took since it was
// chosen sends it on to the next one, up to tries names. nextName gives ""
// when its names are spent. kDosOk with *placed set to the name taken;
// otherwise the DOS error (kDosFileExists when no free name was found) and
// temp is left where it was, for the caller to erase.
int PublishUnderFreeName(const std::string& temp, const std::function<std::string()>& nextName,
                         int tries, std::string* placed);

}  // namespace platform
