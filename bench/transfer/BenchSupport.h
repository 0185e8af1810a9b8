// Small pieces the transfer benchmark shares: failing loudly, test files,
// and running one measured case in a process of its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mirvanel::bench {

// Prints why and ends the benchmark, stopping the servers it started.
[[noreturn]] void Die(const std::string& why);
// A server process for Die to stop (SIGTERM); forgotten again when the
// server's owner stops it.
void StopOnDie(pid_t pid);
void ForgetOnDie(pid_t pid);
// The benchmark's work folder, removed by Die too.
void RemoveOnDie(const std::string& folder);

// Writes all of data on a socket; false when the connection failed.
bool SendAll(int fd, const void* data, std::size_t n);

// size bytes that do not compress and differ at every position.
void WriteTestFile(const std::string& path, std::int64_t size);
bool SameFiles(const std::string& a, const std::string& b);

// What one case cost: wall time of the work itself, CPU time (user and
// system) and peak resident memory of the process that did it.
struct Sample {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
};

// Runs work in a forked child, so that CPU time and peak memory are the
// case's alone (the servers run in other processes). work returns false on
// failure, which ends the benchmark. Call only while this process has no
// other threads.
Sample RunInChild(const std::string& name, const std::function<bool()>& work);

}  // namespace mirvanel::bench
