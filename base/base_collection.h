// The sorted, filtered list of base records that the decoder's sorted walk
// and the viewer's list share: index records and decoded-file records, kept
// in the order of one sort key and only when their category is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/index_record.h"

// Filter bits: which categories of record are shown.
enum : uint8_t {
  kShowNormal = 0x01,      // complete, no error, not frozen, decoded or dupe
  kShowIncomplete = 0x02,  // not complete and not decoded
  kShowError = 0x04,
  kShowFrozen = 0x08,
  kShowDecoded = 0x10,
  kShowDupe = 0x20,
};

// Sort keys.
enum : uint8_t {
  kSortFileName = 0,
  kSortArea = 1,
  kSortSize = 2,
  kSortDate = 3,      // newest first
  kSortSelected = 4,  // selected first
};

class TBaseCollection {
 public:
  // An owning list deletes its items when it goes; the viewer's view only
  // points to records its master list owns.
  explicit TBaseCollection(bool ownsItems = true) : ownsItems_(ownsItems) {}
  virtual ~TBaseCollection();
  TBaseCollection(const TBaseCollection&) = delete;
  TBaseCollection& operator=(const TBaseCollection&) = delete;

  // -1, 0 or 1 by SortBy, negated when Direction is 1. Under kSortSelected
  // it never answers 0: -1 when key1 is selected, else 1.
  virtual int Compare(const TIndexRecord& key1, const TIndexRecord& key2) const;
  // Puts item in its place when its category is shown and it is not too
  // old; an item goes after those equal to it, and without Duplicates an
  // item equal to one present is rejected. False when rejected: the item is
  // then deleted with DisposeRejected, else it stays the caller's.
  virtual bool Insert(TIndexRecord* item);

  size_t Count() const { return items_.size(); }
  TIndexRecord* At(size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  uint8_t SortBy = kSortFileName;
  uint8_t Filter = 0;
  uint8_t Direction = 0;  // 1 reverses the order
  bool AgeFilter = false;
  int32_t AgeLimit = 0;  // days; older items are left out under AgeFilter
  bool Duplicates = false;
  bool DisposeRejected = false;

 private:
  // Whether the item's category is shown (and, under AgeFilter, it is young enough).
  bool Shown(TIndexRecord& item) const;
  // The order items are placed in: Compare, except that selection groups
  // keep their insertion order inside each group.
  int Order(const TIndexRecord& key1, const TIndexRecord& key2) const;

  std::vector<TIndexRecord*> items_;
  bool ownsItems_;
};
