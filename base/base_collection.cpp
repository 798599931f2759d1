/*
 * Keeps record pointers sorted by one key, placing each new record by binary search. Insert asks
 * Shown whether the record's category and age pass, finds its place through Order, and tests for a
 * duplicate with Compare. The sort and filter fields are read at each call and records already in
 * the list are never moved or rechecked, so set them before the first Insert.
 */
#include "base/base_collection.h"

#include <algorithm>
#include <typeinfo>

#include "common/dates.h"

namespace {

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

TBaseCollection::~TBaseCollection() {
  if (ownsItems_)
    for (TIndexRecord* item : items_) delete item;
}

int TBaseCollection::Compare(const TIndexRecord& key1, const TIndexRecord& key2) const {
  int result = 0;
  switch (SortBy) {
    case kSortFileName: result = Sign(key1.FileName.compare(key2.FileName)); break;
    case kSortArea: result = Sign(key1.Area.compare(key2.Area)); break;
    // The difference is taken in 64 bits: 2000000000 minus -2000000000 gives 4000000000, which a
    // 32-bit subtraction could not hold.
    case kSortSize: result = Sign(int64_t{key1.TotalBytes} - key2.TotalBytes); break;
    case kSortDate:
      // Packed times compare as unsigned numbers, so years past 2043 stay in order.
      result = Sign(int64_t{PackedCacheTime(key2)} - PackedCacheTime(key1));
      break;
    case kSortSelected: result = key1.Selected == 1 ? -1 : 1; break;
    default: break;
  }
  return Direction == 1 ? -result : result;
}

int TBaseCollection::Order(const TIndexRecord& key1, const TIndexRecord& key2) const {
  if (SortBy != kSortSelected) return Compare(key1, key2);
  // Two records of one group give 0, so the binary search has a consistent order; selected against
  // unselected gives 0 - 1 = -1.
  int result = Sign(int{key2.Selected == 1} - int{key1.Selected == 1});
  return Direction == 1 ? -result : result;
}

bool TBaseCollection::Shown(TIndexRecord& item) const {
  const bool complete = item.IsComplete();
  const bool hasError = item.ErrorLevel != 0;
  const bool frozen = item.Frozen != 0;
  const bool decoded = typeid(item) != typeid(TIndexRecord);
  const bool dupe = item.Dupe != 0;
  if (AgeFilter && int64_t{item.CacheAge} > AgeLimit) return false;
  const bool normal = complete && !hasError && !frozen && !decoded && !dupe;
  // Categories overlap: a frozen record with an error is shown by either bit.
  return ((Filter & kShowNormal) && normal) ||
         ((Filter & kShowIncomplete) && !complete && !decoded) ||
         ((Filter & kShowError) && hasError) || ((Filter & kShowFrozen) && frozen) ||
         ((Filter & kShowDecoded) && decoded) || ((Filter & kShowDupe) && dupe);
}

bool TBaseCollection::Insert(TIndexRecord* item) {
  if (Shown(*item)) {
    // The search lands after all equal records, so an equal one can only be at pos - 1.
    auto pos = std::upper_bound(
        items_.begin(), items_.end(), item,
        [this](const TIndexRecord* a, const TIndexRecord* b) { return Order(*a, *b) < 0; });
    // Under kSortSelected Compare never answers 0, so nothing is equal there.
    const bool equal = !Duplicates && pos != items_.begin() && Compare(*item, **(pos - 1)) == 0;
    if (!equal) {
      items_.insert(pos, item);
      return true;
    }
  }
  if (DisposeRejected) delete item;
  return false;
}
