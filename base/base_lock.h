// One run at a time on a UUE base: every program that changes the base
// (scan, decode, Fettle) holds an exclusive advisory lock on a file in the
// base directory for its whole run. The lock belongs to the open file, so a
// run that is killed frees it; the file itself stays. Between a scan's
// packets it is empty; while one writes, it journals the section files no
// index names yet (see HoldIndexWrites).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/find.h"

// The lock file's name in the base directory.
inline constexpr char kBaseLockName[] = "VELDRIM.LCK";

// Takes the lock of the base in uuePath (a directory with its trailing
// separator) and keeps it while the returned file stays open. When another
// run holds it, prints "Waiting for another run on this base..." once
// (colour 14) and waits for it. nullptr when the lock file can't be opened
// (no such directory, a read-only base): the caller goes on without it.
std::unique_ptr<platform::File> LockBase(const std::string& uuePath);

// Whether a file we left open under a temporary name is held by a running
// program: our temporaries carry the same kind of lock while they are
// written. False when nobody holds it or it can't be opened.
bool TemporaryHeld(const std::string& path);

// Erases path, a file a killed run of ours left, logging it (FULL); false
// when it couldn't be erased.
bool RemoveStaleFile(const std::string& path);

// Removes what a killed run left in dir: the entries matching mask (DOS
// wildcards, "?" standing for one hexadecimal digit here) that nobody holds
// and whose first bytes ours accepts, so a file of another program that
// happens to match stays. Each removal is logged (FULL). Call it under the
// base lock only.
// listing (when given): every entry of dir (platform::ListDirNames) read
// just before, so the directory isn't listed again; the entries removed are
// dropped from it.
void RemoveStaleTemporaries(const std::string& dir, const std::string& mask,
                            const std::function<bool(const std::string& head)>& ours,
                            std::vector<platform::DirName>* listing = nullptr);
