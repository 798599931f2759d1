// The configuration reader: VELDRIM.CFG with its included files and '@'
// list files, into Settings and the keyword lists. Every error is fatal.
#pragma once

#include <string>

#include "common/sorted_list.h"

void CreateConfigLists();  // creates the keyword lists empty
void DisposeConfigLists();  // empties them again
// Reads the file (and its INCLUDEs) into Settings and the lists; returns
// only on success, every error ends through Fatal.
void ReadConfig(const std::string& fileName);
// Nothing when dir is empty or NoCheck is set; a directory that doesn't
// exist is created (CREATEDIRS) or fatal.
void CheckPath(const std::string& dir);
// Creates every level of dir in turn, ignoring errors, and says so.
void CreateDirPath(const std::string& dir);
// Adds every line of a list file (trimmed, upper-cased, not empty, not a
// ';' comment) to list.
void ReadListFile(const std::string& fileName, TSortedStrings& list);
