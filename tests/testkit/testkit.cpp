/*
 * Gives tests their access to the host: scratch directories, whole-file reads and writes, child
 * processes and the places where built programs lie. The process runners share one path: Spawn
 * forks and execs with the descriptors it is given, the caller drains the output, then waitpid's
 * status goes through ExitCodeOf. StartProcess stops after the spawn and leaves the wait to
 * WaitProcess. RecordedRuns parses the file that the argument recorder writes.
 */
#include "tests/testkit/testkit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testkit {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char tmpl[] = "/tmp/veldrim-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = std::string(tmpl) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and directories must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Owner rights are added before the iterator steps on, since that step is what enters the
    // directory. The error_code overloads keep failures from throwing out of the destructor.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& hostPath) {
  // A file that can't be opened reads as an empty string, so callers who must tell it from an
  // empty file ask Exists first.
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& hostPath, const std::string& data) {
  std::error_code ec;
  fs::path p(hostPath);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool Exists(const std::string& hostPath) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling symlink counts as existing.
  return fs::exists(fs::symlink_status(hostPath, ec));
}

std::vector<std::string> ListDir(const std::string& hostPath) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that can't be opened gives an empty list. The sort below is needed because
  // directory order is unspecified.
  for (const auto& e : fs::directory_iterator(hostPath, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The full path of a program on PATH, or empty.
std::string FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    // Directories usually carry the execute bit too, so the regular-file test is what rules them
    // out.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
  }
  return "";
}

}  // namespace

namespace {

// Forks and execs program (a bare name looked up along PATH) with the extra
// environment entries, standard output and error to outFd; the pid, or -1.
pid_t Spawn(const std::string& programName, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& cwd, int outFd,
            int closeFd = -1, int errFd = -1, int closeErrFd = -1) {
  // A bare name is looked up along PATH, as a shell would (but none is used).
  std::string program = programName;
  // The search uses this process's PATH, even when env holds another one. A name not found stays
  // as it is, and execve then tries it relative to cwd.
  if (program.find('/') == std::string::npos) {
    std::string found = FindOnPath(program);
    if (!found.empty()) program = found;
  }
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // An inherited entry is dropped when env sets the same name, as a duplicate could leave the
    // child seeing the old value. Comparing with the "=" included keeps PATH from matching
    // PATHEXT=.
    bool overridden = std::any_of(env.begin(), env.end(), [&](const std::string& x) {
      return x.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (!overridden) envStrings.push_back(entry);
  }
  for (const std::string& e : env) envStrings.push_back(e);

  // These arrays point into program, args and envStrings, so none of those may change from here
  // until the exec.
  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The copies made by dup2 don't carry close-on-exec, so 1 and 2 survive the execve while the
    // callers' own descriptors close. Without an errFd both streams share outFd.
    dup2(outFd, 1);
    dup2(errFd >= 0 ? errFd : outFd, 2);
    if (closeFd >= 0) close(closeFd);
    if (closeErrFd >= 0) close(closeErrFd);
    // Standard input is /dev/null, so a program that reads it meets end of file instead of waiting
    // for the terminal.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // The directory changes before the exec, so a relative program path containing a slash is
    // resolved from cwd.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. The message goes to the child's standard error, so it shows
    // up in captured output. _exit skips the exit handlers inherited from the test process.
    std::string msg = "cannot run " + program + ": " + strerror(errno) + "\n";
    if (write(2, msg.data(), msg.size()) < 0) _exit(127);
    _exit(127);
  }
  return pid;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcResult RunProcess(const std::string& programName, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& cwd) {
  ProcResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = Spawn(programName, args, env, cwd, fds[1], fds[0]);
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  // The parent's write end must go, or the read loop would never see end of file.
  close(fds[1]);
  char buf[65536];
  for (;;) {
    // Output is drained before the wait: a child blocked on a full pipe would never exit. End of
    // file comes once every holder of the write end has closed it, including processes the child
    // left running.
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

SplitProcResult RunProcessSplit(const std::string& programName,
                                const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& cwd) {
  SplitProcResult result;
  int outFds[2], errFds[2];
  if (pipe2(outFds, O_CLOEXEC) != 0) return result;
  if (pipe2(errFds, O_CLOEXEC) != 0) {
    close(outFds[0]);
    close(outFds[1]);
    return result;
  }
  pid_t pid = Spawn(programName, args, env, cwd, outFds[1], outFds[0], errFds[1], errFds[0]);
  close(outFds[1]);
  close(errFds[1]);
  if (pid < 0) {
    close(outFds[0]);
    close(errFds[0]);
    return result;
  }
  // Both pipes are watched together, because reading one to its end first could hang while the
  // child blocks on the other.
  struct pollfd fds[2] = {{outFds[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int live = 2;
  char buf[65536];
  while (live > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report POLLHUP without POLLIN, and the read that
      // returns 0 is what retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the slot stays in place and index i still matches
        // its string in into.
        fds[i].fd = -1;
        --live;
      } else {
        into[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Finds something to close only when poll failed and broke the loop.
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& cwd) {
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull < 0) return -1;
  pid_t pid = Spawn(program, args, env, cwd, devnull);
  close(devnull);
  return pid;
}

int WaitProcess(int pid, bool kill) {
  // Keeps a failed StartProcess's -1 away from kill, where 0 or -1 would signal a whole group of
  // processes.
  if (pid <= 0) return -1;
  // A child that has already ended keeps its own exit code, as the signal no longer affects it.
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

void SleepMicroseconds(long us) {
  // A negative value would turn into a huge unsigned one in the cast.
  if (us > 0) usleep(static_cast<useconds_t>(us));
}

std::string BinPath(const std::string& program) {
  const char* bin = getenv("VELDRIM_BIN");
  if (bin && *bin) return std::string(bin) + "/" + program;
  // Test binaries live in <build>/tests, programs in <build>/bin.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // For a test binary /b/tests/x this gives /b/bin/ plus the program name.
  return (self.parent_path().parent_path() / "bin" / program).string();
}

bool HaveTool(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  return !FindOnPath(name).empty();
}

std::string RecorderPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "tools/record_args").string();
}

std::vector<std::vector<std::string>> RecordedRuns(const std::string& hostPath) {
  const std::string text = Exists(hostPath) ? ReadFile(hostPath) : "";
  std::vector<std::vector<std::string>> runs;
  size_t pos = 0;
  while (pos < text.size()) {
    // "run " <argc> "\n", then per argument <length> ":" <bytes> "\n".
    size_t eol = text.find('\n', pos);
    // Skips the four characters of "run " to reach the count.
    int argc = std::stoi(text.substr(pos + 4, eol - pos - 4));
    pos = eol + 1;
    std::vector<std::string> run;
    for (int i = 0; i < argc; ++i) {
      size_t colon = text.find(':', pos);
      size_t len = std::stoul(text.substr(pos, colon - pos));
      run.push_back(text.substr(colon + 1, len));
      // Steps over the colon, the bytes and the newline. The length decides where an argument
      // ends, so it may hold colons or newlines: "3:a\nb\n" yields the three bytes a, newline, b.
      pos = colon + 1 + len + 1;
    }
    runs.push_back(run);
  }
  return runs;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Advancing by one rather than by the match length finds "aa" three times in "aaaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace testkit
