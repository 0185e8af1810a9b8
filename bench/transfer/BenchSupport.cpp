/*
 * Holds process-wide state so that Die can stop the registered server processes and remove the
 * work folder before it exits. Only the process that registered them does this, because owner
 * records that pid, so a forked case that calls Die just exits. RunInChild forks a child that
 * times the work and sends the seconds back through a pipe. The parent then reaps the child with
 * wait4 to read its CPU time and peak memory. The other helpers write random test files, compare
 * two files and send a whole buffer on a socket.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace mirvanel::bench {

namespace {

// Servers started by this process (not by a forked case, which shares the list).
std::vector<pid_t> servers;
// The pid of the last process to register. A forked child inherits the lists but has a different
// pid, so its Die leaves the servers and the folder alone.
pid_t owner = 0;
std::string workFolder;

}  // namespace

void StopOnDie(pid_t pid) {
  owner = getpid();
  servers.push_back(pid);
}

// Removes every entry equal to pid.
void ForgetOnDie(pid_t pid) { std::erase(servers, pid); }

void RemoveOnDie(const std::string& folder) {
  owner = getpid();
  workFolder = folder;
}

void Die(const std::string& why) {
  std::fprintf(stderr, "transfer_bench: %s\n", why.c_str());
  if (getpid() == owner) {
    for (const pid_t pid : servers) {
      kill(pid, SIGTERM);
      // Waits for each server to exit after SIGTERM, so the servers are gone before the folder is
      // removed.
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!workFolder.empty()) std::filesystem::remove_all(workFolder, ignored);
  }
  std::exit(1);
}

bool SendAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL makes a closed peer give an error instead of a SIGPIPE. EINTR retries the send,
    // and any other error or a zero return counts as failure.
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void WriteTestFile(const std::string& path, std::int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Die("cannot write " + path);
  std::vector<char> block(1 << 20);
  std::uint32_t x = 12345;
  for (std::int64_t done = 0; done < size;) {
    for (auto& b : block) {
      // A linear congruential step from the fixed seed 12345, keeping only the top byte. Every
      // call writes the same bytes for the same size.
      x = x * 1664525u + 1013904223u;
      b = static_cast<char>(x >> 24);
    }
    // The last block is cut to what remains. For example, 1.5 MiB is written as 1048576 bytes and
    // then 524288 bytes.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, static_cast<std::int64_t>(block.size())));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) Die("short write");
    done += static_cast<std::int64_t>(n);
  }
  close(fd);
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::unique_ptr<FILE, int (*)(FILE*)> fa(std::fopen(a.c_str(), "rb"), std::fclose), fb(std::fopen(b.c_str(), "rb"), std::fclose);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  for (;;) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
    // Files of different lengths show up as unequal read counts. When both reach the end together,
    // both counts are 0 and the files match.
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na == 0) return true;
  }
}

Sample RunInChild(const std::string& name, const std::function<bool()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) Die("pipe");
  // Flushes stdio buffers before the fork so that text still buffered is not printed by both
  // processes.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    close(pipeFds[0]);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool told = write(pipeFds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors in the child. The exit code is 1 unless
    // the work succeeded and all eight bytes of the timing reached the pipe.
    _exit(ok && told ? 0 : 1);
  }
  close(pipeFds[1]);
  Sample sample;
  const bool got = read(pipeFds[0], &sample.seconds, sizeof sample.seconds) == static_cast<ssize_t>(sizeof sample.seconds);
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  // A failed wait, a missing timing, a signal-killed child or a nonzero exit all end the
  // benchmark.
  if (wait4(pid, &status, 0, &usage) != pid || !got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Die(name + " failed");
  auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  sample.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  return sample;
}

}  // namespace mirvanel::bench
