// The names of the files of the base: what the section writer knows of the
// base directory during a run, and the group, index and section names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_trust.h"
#include "platform/find.h"

// The group of a name of the base's own section files (hex group, "_",
// number, then ".UUE" or a dupe's ".Dxx", any case); -1 for any other name.
int SectionFileGroup(const std::string& part);

struct TBaseDirCache;

// The names one run of the section writer hands out, and what it knows of
// the base directory meanwhile. The writer of the run owns one (see
// TSectionWriter).
class TSectionNames {
 public:
  TSectionNames();
  ~TSectionNames();  // a trusted listing is given up
  TSectionNames(const TSectionNames&) = delete;
  TSectionNames& operator=(const TSectionNames&) = delete;

  // The index files (real names) of a target file name in UUE_PATH, in
  // directory order: FOO.J00 ... for FOO.ZIP, nothing else.
  std::vector<std::string> IndexFilesOf(const std::string& fileName);
  // Records an index file that was just written (or, while writes are held
  // back, just made in memory).
  void NoteIndexFile(const std::string& name);

  // While the one run that holds the base lock writes the base, what the
  // directory listing read at its start showed stays true: name choice asks
  // it and its own record of the names it made, not the directory. Off
  // (every candidate is looked up) unless set.
  void TrustBaseListing(bool trust);
  // Takes what the base directory (UUE_PATH) holds from a listing of it just
  // read (platform::ListDirNames), in place of a read of its own, for a run
  // that holds the base lock.
  void UseBaseListing(const std::vector<platform::DirName>& entries);
  // Whether a name is in use for a new file of the base or the bad folder.
  bool BaseNameTaken(const std::string& path);
  // Records a file just made in the base directory.
  void NoteBaseName(const std::string& path);
  // Once per packet while the listing is trusted: the base directory is
  // compared with what this run knows of it, and read again when another
  // program changed it meanwhile.
  void RevalidateBaseListing();

  // Clears the counters and caches (a new run; tests). The writer's Reset
  // does it together with the writer's own state.
  void Reset();

  // Base file names. Each returns an empty string (-1 for the group) after
  // reporting it when its counter has run out.
  int32_t NextGroupNumber();
  std::string NewIndexName(const std::string& name);  // name part, such as FOO.j00
  // full path in UUE_PATH; under SECTIONEXIST RENAME a taken dupe name that
  // reusable accepts (a file a killed run left) is handed out again.
  std::string SectionFileName(int32_t group, uint16_t sectionNo,
                              const std::function<bool(const std::string&)>& reusable = nullptr);
  std::string BadSectionName(const std::string& name);  // full path in BAD_PATH

  // The bad-name counter (shared by the FOO.Unn and BAD_n.UUE names) and
  // the group counter.
  uint32_t BadNameCounter = 0;
  uint32_t GroupCounter = 0;

 private:
  void AddIndex(const std::string& realName, const std::string& upper);
  void AddIndex(const std::string& realName);
  void FillBase(const std::vector<platform::DirName>& entries);
  void FillBase();
  void EnsureBase();
  std::string NoteBadFile(const std::string& path);

  std::unique_ptr<TBaseDirCache> base_;
  // While set, the platform's cache trusts the base directory for us.
  std::unique_ptr<platform::TrustedDirectory> trust_;
};

// The checksum of a sender name kept in the section records.
int32_t FromChecksum(const std::string& name);
