/*
 * Starts the testblog program as a child process with its standard output on a pipe, and learns
 * its address from the first line it prints. The pid goes to StopOnDie at once, so a later Die
 * stops the server. The destructor takes the pid off that list, sends SIGTERM and waits for the
 * exit. Passing port 0 lets the child choose its own port, which the parsed URL then reports.
 */
#include "BlogProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace mirvanel::bench {

BlogProcess::BlogProcess(const std::string& mediaFolder) {
  int out[2];
  if (pipe(out) != 0) Die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {MIRVANEL_TESTBLOG, "--port", "0", "--media", mediaFolder, "--category", "bench"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) Die("cannot start testblog");
  posix_spawn_file_actions_destroy(&actions);
  StopOnDie(pid_);
  close(out[1]);
  // "testblog: XML-RPC at http://127.0.0.1:PORT/ (user user)"
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const std::size_t at = line.find("http://");
  if (at == std::string::npos) Die("testblog said: " + line);
  url_ = line.substr(at, line.find(' ', at) - at);
}

BlogProcess::~BlogProcess() {
  ForgetOnDie(pid_);
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace mirvanel::bench
