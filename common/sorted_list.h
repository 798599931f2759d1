// A sorted string collection: byte-wise ascending, duplicates dropped.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

class TSortedStrings {
 public:
  // False when an equal entry was already present.
  bool Insert(const std::string& s) {
    // The first entry not less than s is its duplicate or the place where s belongs: B goes before
    // C in {A, C}.
    auto it = std::lower_bound(items_.begin(), items_.end(), s);
    if (it != items_.end() && *it == s) return false;
    items_.insert(it, s);
    return true;
  }
  bool Contains(const std::string& s) const {
    return std::binary_search(items_.begin(), items_.end(), s);
  }
  bool Remove(const std::string& s) {
    auto it = std::lower_bound(items_.begin(), items_.end(), s);
    // Without the equality test, removing an absent B would erase C.
    if (it == items_.end() || *it != s) return false;
    items_.erase(it);
    return true;
  }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // i must be below size(); changing the list can invalidate the reference.
  const std::string& operator[](size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void clear() { items_.clear(); }

 private:
  // The binary searches need this sorted, so callers get read-only access.
  std::vector<std::string> items_;
};
