// The Env of the real machine: DOS semantics over POSIX calls.
#pragma once

#include "platform/env.h"

namespace platform {

// The class declares no fields of its own, so nothing the methods remember between calls, such as
// a cached directory listing, is kept in members here.
class PosixEnv : public Env {
 public:
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  int Erase(const std::string& path) override;
  // Gives one code per path in the order given, so results[i] belongs to paths[i]; an empty list
  // gives an empty vector.
  std::vector<int> EraseFiles(const std::vector<std::string>& paths, bool passMissing) override;
  int Rename(const std::string& from, const std::string& to) override;
  // Overwrites an existing target, which Rename refuses with kDosAccessDenied, but a read-only
  // target is still refused.
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int MakeDir(const std::string& path) override;
  int RemoveDir(const std::string& path) override;
  int GetAttr(const std::string& path, uint8_t* attr) override;
  int SetAttr(const std::string& path, uint8_t attr) override;
  int GetFileTime(const std::string& path, uint32_t* dosTime) override;
  // DOS times count in steps of two seconds, so an odd second is rounded down: 59 reads back as
  // 58.
  int SetFileTime(const std::string& path, uint32_t dosTime) override;
  int FindFiles(const std::string& mask, uint8_t attr, std::vector<FindEntry>* out) override;
  // Failure is -1, not a DOS error code.
  int64_t DiskFree(const std::string& path) override;
  std::string HostPath(const std::string& path) override;
  int SyncFileSystems(const std::vector<std::string>& paths) override;
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                bool discardStdout) override;
  DateTime Now() override;
  uint64_t FreeMemory() override;
  std::string GetVar(const std::string& name) override;
  std::string CurrentDir() override;
  int ChangeDir(const std::string& path) override;
  std::string ProgramDir() override;
  void WriteStdout(const std::string& bytes) override;
  bool StdoutIsTerminal() override;
  void WriteStderr(const std::string& bytes) override;
  int PollKey() override;
};

// Local time of a host time stamp, packed the DOS way.
uint32_t DosTimeFromUnix(time_t t);

// The program path handed to SetProgramPath (empty when not called).
const std::string& ProgramArgv0();

}  // namespace platform
