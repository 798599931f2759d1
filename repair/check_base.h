// CHECK and REINDEX: the base is checked file by file. Every index is
// loaded, every section and dupe section file it names is marked linked;
// what no index names is re-indexed from its own header or moved to the
// bad folder, and the counts end in a statistics block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "repair/repair_run.h"

// One readable index file and the files it names.
struct TCheckIndex {
  std::string Name;  // as listed
  int32_t Group = 0;
  std::vector<std::string> Sections;               // section file names
  std::vector<std::vector<std::string>> Dupes;     // per section, its dupe file names
};

// The section (or dupe section) files of the base, sorted by their
// upper-cased names, each marked once an index or a re-index claims it.
class TCheckList {
 public:
  struct Entry {
    std::string Name;  // upper-cased, as listed
    std::string RealName;
    uint64_t Size = 0;
    bool Linked = false;
  };
  void Add(Entry e);  // duplicates dropped
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  Entry& operator[](size_t i) { return entries_[i]; }
  // The entry named name (any case), or nullptr.
  Entry* Find(const std::string& name);

 private:
  std::vector<Entry> entries_;
};

// Marks the entry named name, unless it is marked already; whether one was.
bool MarkLinked(TCheckList& list, const std::string& name);

void CheckMode(TRepairRun& run);
void ReindexMode(TRepairRun& run);
// Erases every index file of dir.
void RemoveIndexes(const std::string& dir);
// The check proper, on UUE_PATH.
void CheckBase(TRepairRun& run);
