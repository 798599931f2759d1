// The DOS view of paths on a Linux file system: '\' and '/' both separate,
// look-up ignores case component by component, X: maps through
// VELDRIM_DRIVE_X. Paths keep their DOS form inside the programs; only the
// Env turns them into host paths.
#pragma once

#include <string>

namespace platform {

bool IsSeparator(char c);  // '\' or '/'

// The host path of a DOS path, resolved against the current directory and
// the existing entries (case-insensitive, exact match first). Components
// that don't exist keep their spelling.
std::string ResolveHostPath(const std::string& dosPath);

// A path as the programs print and log it, for a sysop to paste into a
// shell: the host path with each existing component spelled as on disk,
// whatever case the program holds it in; a relative path stays relative.
// A file about to be erased is shown before it goes.
std::string ShownPath(const std::string& dosPath);

// FExpand: the full DOS path (current directory prefixed to a relative path).
std::string ExpandPath(const std::string& path);

// True when both paths name the same existing file.
bool SamePath(const std::string& a, const std::string& b);

// Whether something is there: PathExists for any entry (a name that is
// taken, whatever it is), FileExists for a regular file, DirectoryExists
// for a directory.
bool PathExists(const std::string& path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether a name is in use for a new file: PathExists, or an entry that
// can't be followed (a dangling symbolic link). Such a name is skipped.
bool NameTaken(const std::string& path);

// Moves a file, never replacing the target: a rename, or across file
// systems a copy that is synced and checked before the source is erased.
// On failure the source is kept and no partial target is left.
int MoveFile(const std::string& from, const std::string& to);

// Command-line rule: "-X" is an option; "/X" is an option unless it contains
// a further '/' and it, or the directory before its last '/', exists.
bool IsOptionArgument(const std::string& arg);

}  // namespace platform
