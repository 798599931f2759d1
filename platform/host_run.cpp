/*
 * Runs a host program as a child process, waits for it to end and turns a failed start, an exit
 * status or a signal into a RunResult. The child gets our environment, and its standard output can
 * be sent to /dev/null.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/dir_cache.h"
#include "platform/host_env.h"
#include "platform/host_file.h"
#include "platform/host_path.h"

extern char** environ;

namespace platform {

RunResult PosixEnv::Run(const std::string& program, const std::vector<std::string>& args,
                        bool discardStdout) {
  RunResult result;
  HostResolved r = ResolveDos(program);
  if (!r.ok || !r.exists) {
    result.dosError = kDosFileNotFound;
    return result;
  }
  // The pointers refer to r.host and args, which must stay unchanged until the spawn; the list
  // ends with a null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(r.host.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (discardStdout) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  std::cout.flush();
  fflush(nullptr);  // the child's output must come after ours
  pid_t pid;
  // posix_spawn returns the error number itself, so rc is examined and not errno.
  int rc = posix_spawn(&pid, r.host.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.dosError = rc == ENOENT ? kDosFileNotFound : DosErrorFromErrno(rc);
    if (result.dosError == kDosOk || result.dosError == kDosGeneralFailure)
      result.dosError = kDosFileNotFound;
    return result;
  }
  int status = 0;
  // Whatever the child did to a directory the cache trusts is read again.
  struct ForgetAfterChild {
    // A destructor covers both the failed wait and the normal return.
    ~ForgetAfterChild() { TheDirCache().ForgetTrusted(); }
  } forget;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.dosError = kDosGeneralFailure;
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signaled = true;
    // As shells do it: signal 9 gives 137.
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace platform
