// A trusted directory's cached listing: believed between the points its
// owner checks it, kept up to date by our own changes, dropped when another
// program changed the directory.
#include "platform/dir_cache.h"

#include <gtest/gtest.h>

#include "platform/dir_trust.h"
#include "platform/env.h"
#include "platform/process.h"
#include "tests/testkit/testkit.h"

namespace platform {
namespace {

TEST(DirCacheTrust, OwnChangesKeepItAndAnotherProgramsChangeIsSeenAtTheCheck) {
  testkit::TempDir dir;
  const std::string d = dir.path() + "/";
  Env* env = HostEnv();
  testkit::WriteFile(d + "a.txt", "A");
  TrustDirectory(d, true);
  std::unique_ptr<File> f;
  EXPECT_EQ(env->Open(d + "A.TXT", OpenMode::kCreateNew, &f), kDosFileExists);  // a case variant
  ASSERT_EQ(env->Open(d + "C.TXT", OpenMode::kCreateNew, &f), kDosOk);
  f.reset();
  EXPECT_EQ(env->Open(d + "c.txt", OpenMode::kCreateNew, &f), kDosFileExists);  // ours, known
  EXPECT_EQ(env->Rename(d + "C.TXT", d + "D.TXT"), kDosOk);
  EXPECT_EQ(env->Open(d + "d.txt", OpenMode::kCreateNew, &f), kDosFileExists);
  EXPECT_EQ(env->Open(d + "c.txt", OpenMode::kCreateNew, &f), kDosOk);
  f.reset();
  EXPECT_TRUE(RevalidateDirectory(d)) << "only our own changes since";
  EXPECT_TRUE(RevalidateDirectory(d));

  testkit::WriteFile(d + "b.txt", "B");  // another program
  EXPECT_FALSE(RevalidateDirectory(d));
  EXPECT_EQ(env->Open(d + "B.TXT", OpenMode::kCreateNew, &f), kDosFileExists);  // listed anew
  EXPECT_EQ(env->Open(d + "a.TXT", OpenMode::kCreateNew, &f), kDosFileExists);
  TrustDirectory(d, false);
  EXPECT_EQ(env->Open(d + "D.txt", OpenMode::kCreateNew, &f), kDosFileExists);
}

// A child program may change a trusted directory behind our back: what it
// added is found afterwards, in any case.
TEST(DirCacheTrust, WhatAChildProgramChangedIsListedAgain) {
  testkit::TempDir dir;
  const std::string d = dir.path() + "/";
  Env* env = HostEnv();
  TrustDirectory(d, true);
  std::unique_ptr<File> f;
  ASSERT_EQ(env->Open(d + "C.TXT", OpenMode::kCreateNew, &f), kDosOk);  // listed, then ours
  f.reset();
  ASSERT_TRUE(RunProgram("sh", {"-c", "echo > \"$0\"e.txt", d}).Ok());
  EXPECT_EQ(env->Open(d + "E.TXT", OpenMode::kCreateNew, &f), kDosFileExists);
  TrustDirectory(d, false);
}

}  // namespace
}  // namespace platform
