// The configuration reader: VELDRIM.CFG with its included files and lists.
#pragma once

#include <string>

#include "common/sorted_list.h"

void CreateConfigLists();  // creates the keyword lists empty
void DisposeConfigLists();
void ReadConfig(const std::string& fileName);  // returns only on success
void CheckPath(const std::string& dir);
void CreateDirPath(const std::string& dir);
void ReadListFile(const std::string& fileName, TSortedStrings& list);
void CheckAddress(const std::string& value);
