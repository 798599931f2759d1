// Test fixture of the repair tool: the section writer's base and bad
// folder, section files stored as the scanner stores them, and the checks
// every repair must pass (no file's content lost, no index naming a
// missing file).
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "base/index_record.h"
#include "base/section_test_fixture.h"
#include "common/program.h"
#include "common/strings.h"
#include "repair/repair_run.h"
#include "tests/testkit/program_state.h"

class RepairTest : public SectionWriterTest {
 public:
  // The run a command gets, fresh for each test.
  TRepairRun run_;

  // Stores a section of FOO.ZIP (or name) through the section writer,
  // with a poster's section line.
  void Store(uint16_t no, bool last = false, const std::string& name = "FOO.ZIP") {
    std::string text = "section " + std::to_string(no) + " of file " + LowerStr(name) +
                       "  < poster >\r\rM" + std::string(60, 'A') + "\r";
    if (last) text += "`\rend\r";
    SetSection(name, no, text, last);
    writer_.WriteSection(writer_.CurSection, writer_.MsgTextView());
  }

  std::vector<std::string> IndexFiles() {
    std::vector<std::string> names;
    for (const std::string& n : UueFiles())
      if (IsIndexFileName(n)) names.push_back(n);
    return names;
  }
  void EraseIndexes() {
    for (const std::string& n : IndexFiles()) std::filesystem::remove(UuePath(n));
  }

  // The contents of every file of the base and the bad folder but indexes.
  std::multiset<std::string> Contents() {
    std::multiset<std::string> all;
    for (const auto& [path, data] : Snapshot())
      if (!IsIndexFileName(path)) all.insert(data);
    return all;
  }
  // Every file an index names exists.
  ::testing::AssertionResult IndexesNameExistingFiles() {
    for (const std::string& n : IndexFiles()) {
      auto index = LoadIndex(n);
      if (!index) return ::testing::AssertionFailure() << n << " doesn't load";
      for (const auto& s : index->Sections) {
        if (!testkit::Exists(UuePath(s->FileName)))
          return ::testing::AssertionFailure() << n << " names missing " << s->FileName;
        for (const auto& d : s->Dupes)
          if (!testkit::Exists(UuePath(d->FileName)))
            return ::testing::AssertionFailure() << n << " names missing " << d->FileName;
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Runs body; a Fatal stop counts as a result like any other.
  bool Stopped(const std::function<void()>& body) {
    try {
      body();
    } catch (const FatalExit&) {
      return true;
    }
    return false;
  }
};
