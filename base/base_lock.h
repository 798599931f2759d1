// One run at a time on a UUE base: every program that changes the base
// (scan, decode, Fettle) holds an exclusive advisory lock on a file in the
// base directory for its whole run; Glimmer holds it for each change. The lock belongs to the open file, so a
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

// What a try at the base lock came to.
enum class BaseLockState {
  kLocked,     // ours, while the file handed back stays open
  kNoFile,     // the lock file can't be opened or made (no such directory,
               // a read-only base): the caller goes on without it
  kCancelled,  // another run holds it and the caller gave up waiting
  kForeign,    // the name holds what isn't a lock file of ours: another
               // program's file, a directory, a link; left as it is
};

// Empty, or scan's journal (see HoldIndexWrites), its last line perhaps cut
// by a kill: what a lock file of ours may hold.
bool IsOurLockContent(const std::string& content);
// "Base lock <path> is not a lock file of ours!"
std::string ForeignLockText(const std::string& uuePath);

// Takes the lock of the base in uuePath (a directory with its trailing
// separator) and keeps it while the returned file stays open. When another
// run holds it, prints "Waiting for another run on this base..." once
// (colour 14) and waits for it. nullptr when the lock file can't be opened
// (no such directory, a read-only base): the caller goes on without it.
// A lock file not of ours stops the program (ForeignLockText).
std::unique_ptr<platform::File> LockBase(const std::string& uuePath);

// The lock for a program that must not block: while another run holds it,
// keepWaiting is called between tries (a short pause apart), first at
// once; its false gives up (kCancelled). Nothing is printed.
BaseLockState LockBasePolling(const std::string& uuePath, const std::function<bool()>& keepWaiting,
                              std::unique_ptr<platform::File>* out);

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
