#include "plugin/media/core/DesktopSeam.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace mirvanel::fennimo {

namespace {

// Spawns argv; the process id, or -1 with the spawn error in *error.
pid_t Spawn(const std::vector<std::string>& argv, bool searchPath, int* error) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = searchPath ? posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                      : posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  *error = rc;
  return rc == 0 ? pid : -1;
}

}  // namespace

int XdgDesktop::OpenStatusCode(int exitStatus) {
  switch (exitStatus) {
    case 0: return kDesktopStarted;
    case 2: return 2;
    default: return 31;
  }
}

int XdgDesktop::Open(const std::string& target) {
  int error = 0;
  pid_t pid = Spawn({"xdg-open", target}, true, &error);
  if (pid < 0) return 0;
  // xdg-open hands the address on and ends; its status is the only answer.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) ? OpenStatusCode(WEXITSTATUS(status)) : 0;
}

int XdgDesktop::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The program runs as a grandchild, so it never stays a zombie of ours; a
  // close-on-exec pipe brings back exec's error, or nothing when it started.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (pid == 0) {
    if (fork() == 0) {
      setsid();
      execv(args[0], args.data());
      int e = errno;
      (void)!write(fds[1], &e, sizeof e);
      _exit(127);
    }
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  do {
    n = read(fds[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  if (n != static_cast<ssize_t>(sizeof e)) return kDesktopStarted;
  return e == ENOENT ? 2 : e == ENOTDIR ? 3 : e == EACCES ? 5 : e == ENOEXEC ? 11 : 0;
}

}  // namespace mirvanel::fennimo
