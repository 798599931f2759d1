// A directory of one's own inside a shared one: a system-wide temporary
// directory is writable by other users, who could plant links or files
// under the names a program is about to use there.
#pragma once

#include <string>

namespace platform {

// True when the existing directory can be written by users other than its
// owner (group or others have the write bit), as /tmp can.
bool IsSharedDirectory(const std::string& dir);

// Creates dir exclusively with access for the owner only (mode 0700); an
// existing entry of that name (a link included) is never used. DOS error.
int MakePrivateDir(const std::string& dir);

// Removes dir and everything in it; links are removed, never followed.
// DOS error of the first failure (the rest is still removed).
int RemoveTree(const std::string& dir);

}  // namespace platform
