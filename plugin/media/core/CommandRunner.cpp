/*
 * Runs a program through posix_spawnp with its standard output sent to a pipe. It collects
 * everything the program writes there, then waits for it and turns its exit into a status.
 */
#include "plugin/media/core/CommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace mirvanel::fennimo {

int SpawnCommandRunner::Run(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // posix_spawnp takes char* const[]; the strings stay alive in argv for the whole call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, apart from the dup2 copy on its standard
  // output.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  // Read to the end so a talkative program never blocks on a full pipe.
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      if (output) output->append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Retries across signal interruptions; the child is reaped here.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also gives -1, the same as a failure to start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mirvanel::fennimo
