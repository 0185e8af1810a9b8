/*
 * Resolves a host name with getaddrinfo, or with the test function, on a detached thread, while
 * the calling thread polls three things: an eventfd the thread signals, the socket's wake
 * descriptor and the abort flag. Address literals skip the thread and are parsed at once. The
 * caller and the thread share one Job through shared_ptr, so whichever lets go last closes the
 * descriptor and frees any answer the caller never took.
 */
#include "common/net/Resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

namespace mirvanel::net {

namespace {

// Copied into each Job when its lookup starts, so a later change never reaches a lookup already
// running.
std::atomic<ResolveFunction> gFunction{nullptr};

// Shared by the caller and the lookup thread; the last one out frees it.
struct Job {
  // The thread writes to this non-blocking eventfd once, to end the caller's poll. A failed
  // eventfd leaves -1, which Lookup reports before any thread starts.
  Job() : doneFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Job() {
    if (result) freeaddrinfo(result);
    if (doneFd >= 0) ::close(doneFd);
  }
  std::string host, port;
  addrinfo hints{};
  ResolveFunction function = nullptr;
  int doneFd;
  std::mutex mutex;
  bool done = false;
  int rc = 0;
  addrinfo* result = nullptr;
};

// Only bare IPv4 or IPv6 text passes; a bracketed form such as [::1] fails both parses and goes to
// the thread.
bool IsAddressLiteral(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

void Resolver::SetFunctionForTests(ResolveFunction f) { gFunction.store(f); }

addrinfo* Resolver::Lookup(const std::string& host, const std::string& port, const addrinfo& hints, int timeoutMs,
                           int wakeFd, const std::atomic<bool>& aborted, NetError& why, std::string& text) {
  auto fail = [&](NetError e, std::string t) -> addrinfo* {
    why = e;
    text = std::move(t);
    return nullptr;
  };
  if (aborted.load()) return fail(NetError::Aborted, NetErrorText(NetError::Aborted));
  // An address needs no name server: it is read at once.
  if (IsAddressLiteral(host)) {
    addrinfo numeric = hints;
    // AI_NUMERICHOST keeps getaddrinfo from asking any name service about the literal.
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &numeric, &res);
    if (rc != 0 || !res) return fail(NetError::Resolve, "cannot resolve " + host + ": " + gai_strerror(rc));
    return res;
  }

  auto job = std::make_shared<Job>();
  if (job->doneFd < 0) return fail(NetError::Other, "cannot wait for the name lookup");
  job->host = host;
  job->port = port;
  job->hints = hints;
  job->function = gFunction.load();
  try {
    // The lambda holds its own shared_ptr, so the Job outlives a Lookup that returned on abort or
    // time-out.
    std::thread([job] {
      addrinfo* res = nullptr;
      int rc = job->function ? job->function(job->host.c_str(), job->port.c_str(), &job->hints, &res)
                             : getaddrinfo(job->host.c_str(), job->port.c_str(), &job->hints, &res);
      // The lock orders these stores before the caller reads them after the wake.
      std::lock_guard lock(job->mutex);
      job->rc = rc;
      job->result = res;
      job->done = true;
      std::uint64_t one = 1;
      ssize_t n = ::write(job->doneFd, &one, sizeof one);
      (void)n;
    }).detach();
  } catch (const std::system_error&) {
    return fail(NetError::Other, "cannot start the name lookup");
  }

  // A negative wakeFd leaves only doneFd in the poll.
  pollfd p[2];
  p[0].fd = job->doneFd;
  p[0].events = POLLIN;
  p[1].fd = wakeFd;
  p[1].events = POLLIN;
  for (;;) {
    p[0].revents = p[1].revents = 0;
    int r = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    // Abort is tested before time-out, so an abort and a time-out seen in the same poll report
    // Aborted.
    if (aborted.load() || (wakeFd >= 0 && (p[1].revents & POLLIN)))
      return fail(NetError::Aborted, NetErrorText(NetError::Aborted));
    if (r == 0) return fail(NetError::Timeout, "name lookup of " + host + " timed out");
    if (r < 0) return fail(NetError::Other, "cannot wait for the name lookup");
    break;
  }
  // Reached only after doneFd woke the poll, so the thread has stored rc and result. Nulling
  // result hands it to the caller, and the Job's destructor then frees nothing.
  std::lock_guard lock(job->mutex);
  if (job->rc != 0 || !job->result) return fail(NetError::Resolve, "cannot resolve " + host + ": " + gai_strerror(job->rc));
  addrinfo* res = job->result;
  job->result = nullptr;
  return res;
}

}  // namespace mirvanel::net
