// The one seam between Veldrim and the host system. Every file, directory,
// process, clock and console access goes through an Env, so that DOS
// semantics live in one place and tests can swap in a faulting or fixed Env.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// DOS error numbers, as the programs report and test them.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
  kDosDiskFull = 39,
  kDosFileExists = 80,
};

// DOS file attributes.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,  // dot-names
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,  // regular files
  kAttrAnyFile = 0x3F,
};

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

// Packed DOS date/time: bits 25-31 year-1980, 21-24 month, 16-20 day,
// 11-15 hour, 5-10 minute, 0-4 second/2.
// The packer of file times: every field is clamped into its range (years to
// 1980-2107), so a file always gets a valid stamp. Message times in the
// base's records use PackDosDateTime of common/dates.h, which packs a year
// out of range to 0 instead.
uint32_t PackDosTime(const DateTime& dt);
DateTime UnpackDosTime(uint32_t packed);
// Day of the week of a civil date, 0 = Sunday.
int DayOfWeek(int year, int month, int day);

enum class OpenMode {
  kRead,       // existing file, read only
  kReadPlain,  // existing regular file, read only, never through a link (outside files)
  kReadWrite,  // existing file, read and write, not truncated
  kCreate,     // create or truncate, read and write
  kCreateNew,  // create exclusively (fails with kDosFileExists), no link following
  kAppend,     // open or create, positioned at the end, write only
};

// An open file. Unbuffered: buffering belongs to the streams above it.
class File {
 public:
  virtual ~File() = default;
  virtual int Read(void* buf, size_t n, size_t* got) = 0;  // DOS error
  virtual int Write(const void* buf, size_t n) = 0;        // all or error
  virtual int Seek(int64_t pos) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t Size() = 0;
  virtual int Truncate() = 0;  // at the current position
  virtual int Sync() = 0;      // fsync
  // Advisory exclusive lock for the file's life, not waiting: kDosAccessDenied
  // when another process holds it.
  virtual int Lock() = 0;
  // The same lock, waiting while another process holds it.
  virtual int LockWait() = 0;
  virtual int Close() = 0;     // idempotent
};

// One entry of a directory search snapshot.
struct FindEntry {
  std::string name;      // upper-cased, as DOS listed it
  std::string realName;  // the name on disk
  uint8_t attr = 0;
  uint64_t size = 0;
  uint32_t time = 0;  // packed DOS local time
};

struct RunResult {
  int dosError = 0;  // non-zero: the program could not be started
  int exitCode = 0;  // the DOS error level
  bool signaled = false;  // killed by a signal: always a failure
  bool Ok() const { return dosError == 0 && !signaled && exitCode == 0; }
};

class Env {
 public:
  virtual ~Env() = default;

  // Files and directories. Paths are in DOS form (see path.h).
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual int Erase(const std::string& path) = 0;
  // Erase of each path, in any order; the DOS errors in the paths' order.
  // passMissing: a name that isn't there, or is a directory, is passed by
  // as done. The host erases them side by side: where a file system
  // discards freed blocks at once, each erasure waits for the disk.
  virtual std::vector<int> EraseFiles(const std::vector<std::string>& paths,
                                      bool passMissing = false);
  // Never replaces an existing target (kDosAccessDenied); across file systems
  // kDosNotSameDevice.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Atomic rename over an existing target: the last step of every rewrite.
  virtual int Replace(const std::string& from, const std::string& to) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int MakeDir(const std::string& path) = 0;
  virtual int RemoveDir(const std::string& path) = 0;
  virtual int GetAttr(const std::string& path, uint8_t* attr) = 0;
  virtual int SetAttr(const std::string& path, uint8_t attr) = 0;
  virtual int GetFileTime(const std::string& path, uint32_t* dosTime) = 0;
  virtual int SetFileTime(const std::string& path, uint32_t dosTime) = 0;
  // Directory search: DOS wildcards on the name part of mask, entries whose
  // attributes fit attr (DOS rules), sorted by name, one snapshot.
  virtual int FindFiles(const std::string& mask, uint8_t attr, std::vector<FindEntry>* out) = 0;
  // Free bytes on the file system holding path; -1 when the drive doesn't exist.
  virtual int64_t DiskFree(const std::string& path) = 0;
  // The real host path of a DOS path (case resolved, drive mapped). A missing
  // last component keeps its spelling, or an existing case variant's.
  virtual std::string HostPath(const std::string& path) = 0;
  // Puts everything written so far on the file systems holding these paths
  // on disk (each file system once), so that a file may be removed whose
  // content now lives elsewhere. kDosWriteFault when the system reports an
  // error.
  virtual int SyncFileSystems(const std::vector<std::string>& paths) = 0;

  // Processes: never through a shell. program is a path (RunProgram in
  // process.h finds a bare name along PATH); args arrive as they are.
  virtual RunResult Run(const std::string& program, const std::vector<std::string>& args,
                        bool discardStdout) = 0;

  // Clock, memory, environment.
  virtual DateTime Now() = 0;
  virtual uint64_t FreeMemory() = 0;
  virtual std::string GetVar(const std::string& name) = 0;  // empty when unset
  virtual std::string CurrentDir() = 0;                      // with trailing separator
  virtual int ChangeDir(const std::string& path) = 0;
  virtual std::string ProgramDir() = 0;  // VELDRIM_DIR or the executable's dir, trailing '/'

  // Console: raw bytes to standard output, already translated by console.h.
  virtual void WriteStdout(const std::string& bytes) = 0;
  virtual bool StdoutIsTerminal() = 0;
  // Raw bytes to standard error: the fatal errors, an unattended run's
  // only trace, go there whatever -Quiet says.
  virtual void WriteStderr(const std::string& bytes) = 0;
  // Keyboard: the next key waiting on the controlling terminal, read without
  // waiting and with the terminal's modes left as they were; -1 when none
  // is waiting or standard input is no terminal of the foreground job.
  virtual int PollKey() { return -1; }
};

// The Env in force. Starts as the host Env; tests may install another.
Env* GetEnv();
// Installs env (not owned) and returns the previous one; nullptr restores the host Env.
Env* SetEnv(Env* env);
Env* HostEnv();

// Wraps the host Env by the test hooks named in the environment, so the
// built programs can be run under a fixed clock or injected faults:
//   VELDRIM_TEST_CLOCK="YYYY-MM-DD HH:MM:SS"   fixed clock
//   VELDRIM_TEST_FREEMEM=N                     free memory figure
//   VELDRIM_TEST_DISKFREE=N                    free disk figure
//   VELDRIM_TEST_FAULT="op:N[,op:N]"           fail the N-th op (write, sync,
//                                              rename, replace, link, create, erase)
//   VELDRIM_TEST_DISKFULL=N                    writes fail with ENOSPC after N bytes
//   VELDRIM_TEST_SYNC_APPEND="<packet>=<file>" the first sync appends file's
//                                              bytes to the packet (a late writer)
//   VELDRIM_TEST_KILL="rename:MASK"            SIGKILL just before a rename onto
//                                              a name matching MASK
//   VELDRIM_TEST_POWERCUT="<n>|<world>|<shadow>[|one]" the power goes at
//                                              the n-th change (FaultEnv::PowerCut)
// Called once at the start of every main.
void InstallTestHooksFromEnvironment(const std::string& argv0);

// Env::DiskFree as a 32-bit figure, as the old services gave it: clamped to
// the largest positive value, -1 kept.
int32_t DiskFree32(const std::string& path);

// The path of the running executable's directory is taken from argv[0] and
// /proc/self/exe; mains call this first.
void SetProgramPath(const std::string& argv0);

}  // namespace platform
