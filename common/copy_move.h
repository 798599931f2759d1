// File copy and move that keep a file's attributes and time.
#pragma once

#include <string>

// Copies source to destination (created anew) and gives the copy the
// source's attributes and time. False when anything failed; a failed copy
// leaves no partial destination.
bool CopyFileKeepTime(const std::string& source, const std::string& destination);
// The same, but false when anything already has the destination's name.
bool CopyFileNoReplace(const std::string& source, const std::string& destination);

// Copies or moves a file. A move renames; across file systems it copies,
// checks and only then erases the source. Never replaces an existing
// destination on a move. A file copied or moved onto itself succeeds
// without touching it.
bool CopyMoveFile(const std::string& source, const std::string& destination, bool move);
