// Checks of a node's state after a scan that may have been disturbed: the
// whole tree as bytes, the temporaries left behind, and whether the UUE
// base's index files and section files still agree with each other.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "platform/stream.h"
#include "tests/testkit/testkit.h"

namespace e2e {

// Every file and directory under root, keyed by its path relative to root
// ("d/" for a directory), with the bytes of each file.
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  Tree tree;
  std::error_code ec;
  if (!fs::exists(root, ec)) return tree;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      tree[rel + "@"] = fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[rel + "/"] = "";
    } else {
      tree[rel] = testkit::ReadFile(it->path().string());
    }
  }
  return tree;
}

// Upper-cased copy, for comparing names as the programs do.
inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

inline bool HasExtension(const std::string& name, const std::string& ext) {
  std::string u = Upper(name);
  return u.size() > ext.size() && u.compare(u.size() - ext.size(), ext.size(), ext) == 0;
}

// A dupe section file: extension D and two hexadecimal digits.
inline bool IsDupeSectionName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  std::string ext = Upper(name.substr(dot + 1));
  return ext[0] == 'D' && isxdigit(static_cast<unsigned char>(ext[1])) &&
         isxdigit(static_cast<unsigned char>(ext[2]));
}

// Names of the temporaries the programs write before putting a file in place.
inline bool IsTemporaryName(const std::string& name) {
  return HasExtension(name, ".$$$") || HasExtension(name, ".TMP");
}

// The index records of a base directory, by index file name; a file that
// can't be read back as a record maps to nullptr.
inline std::map<std::string, std::unique_ptr<TIndexRecord>> LoadIndexes(const std::string& base) {
  std::map<std::string, std::unique_ptr<TIndexRecord>> out;
  for (const std::string& name : testkit::ListDir(base)) {
    if (!IsIndexFileName(name)) continue;
    platform::BufStream s(base + name, platform::OpenMode::kRead);
    out[name] = s.Ok() ? TIndexRecord::Load(s) : nullptr;
  }
  return out;
}

// Every index loads and names only section files that exist, and every
// section file of the base belongs to an index.
inline ::testing::AssertionResult BaseIsConsistent(const std::string& base) {
  auto indexes = LoadIndexes(base);
  std::set<std::string> named;
  for (const auto& [indexName, index] : indexes) {
    if (!index) return ::testing::AssertionFailure() << "unreadable index " << indexName;
    auto check = [&](const TSectionRecord& r) -> bool {
      named.insert(Upper(r.FileName));
      return testkit::Exists(base + r.FileName);
    };
    for (const auto& s : index->Sections) {
      if (!check(*s))
        return ::testing::AssertionFailure() << indexName << " names missing " << s->FileName;
      for (const auto& d : s->Dupes)
        if (!check(*d))
          return ::testing::AssertionFailure() << indexName << " names missing " << d->FileName;
    }
  }
  for (const std::string& name : testkit::ListDir(base)) {
    if (!HasExtension(name, ".UUE") && !IsDupeSectionName(name)) continue;
    if (!named.count(Upper(name)))
      return ::testing::AssertionFailure() << "section file " << name << " belongs to no index";
  }
  return ::testing::AssertionSuccess();
}

// The sections the base holds, "FILE.ZIP#2" for section 2 and "FILE.ZIP#2~1"
// for its first later copy, each with the bytes of its section file.
inline std::map<std::string, std::string> StoredSections(const std::string& base) {
  std::map<std::string, std::string> out;
  for (const auto& [indexName, index] : LoadIndexes(base)) {
    if (!index) continue;
    auto add = [&](const std::string& key, const TSectionRecord& r) {
      if (testkit::Exists(base + r.FileName)) out[key] = testkit::ReadFile(base + r.FileName);
    };
    for (const auto& s : index->Sections) {
      const std::string key = index->FileName + "#" + std::to_string(s->SectionNo);
      add(key, *s);
      for (size_t d = 0; d < s->Dupes.size(); ++d)
        add(key + "~" + std::to_string(d + 1), *s->Dupes[d]);
    }
  }
  return out;
}

}  // namespace e2e
