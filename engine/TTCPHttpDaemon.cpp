#include "engine/TTCPHttpDaemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/SeedSocket.h"
#include "engine/TTCPHttpThrd.h"

namespace mirvanel {

namespace {

std::atomic<std::int32_t> gServerPort{0};

// Whether something already answers on the loopback port.
bool SomethingListens(int port) {
  SeedSocket probe;
  return probe.Connect("127.0.0.1", port, 1000);
}

}  // namespace

struct TTCPHttpDaemon::Connection {
  std::unique_ptr<TTCPHttpThrd> handler;
  std::thread thread;
  std::atomic<bool> done{false};
};

TTCPHttpDaemon::TTCPHttpDaemon(MessageTarget* window, std::int32_t configuredPort, const TSimpleConfig& config,
                               int defaultPort)
    : window_(window), configuredPort_(configuredPort), config_(config), defaultPort_(defaultPort) {
  if (::pipe2(wakeFd_, O_CLOEXEC | O_NONBLOCK) != 0) wakeFd_[0] = wakeFd_[1] = -1;
}

TTCPHttpDaemon::~TTCPHttpDaemon() {
  Wait();
  if (wakeFd_[0] >= 0) ::close(wakeFd_[0]);
  if (wakeFd_[1] >= 0) ::close(wakeFd_[1]);
}

std::int32_t TTCPHttpDaemon::ServerPort() { return gServerPort.load(); }

void TTCPHttpDaemon::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TTCPHttpDaemon::Terminate() {
  terminated_.store(true);
  if (wakeFd_[1] >= 0) {
    char c = 0;
    (void)!::write(wakeFd_[1], &c, 1);
  }
  std::lock_guard lock(connectionsMutex_);
  for (auto& c : connections_) c->handler->Abort();
}

void TTCPHttpDaemon::Wait() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

int TTCPHttpDaemon::Listen(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  // Loopback only: the server hands out the user's stored files.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (port <= 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void TTCPHttpDaemon::Run() {
  int port = 0;
  int listenFd = -1;
  if (configuredPort_ < 0) {
    finished_.store(true, std::memory_order_release);
    return;
  }
  if (configuredPort_ > 0) {
    port = configuredPort_;
  } else if (!SomethingListens(defaultPort_)) {
    port = defaultPort_;
  }
  if (port > 0 && !terminated_.load()) {
    listenFd = Listen(port);
    if (listenFd < 0) port = 0;
  }
  // The window learns a port only once it is really ours.
  gServerPort.store(port);
  if (window_) window_->send(kMsgSeedServerPort, static_cast<WParam>(port), 0, 0);
  while (listenFd >= 0 && !terminated_.load()) {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    int r = ::poll(p, wakeFd_[0] >= 0 ? 2 : 1, 1000);
    if (r > 0 && (p[0].revents & POLLIN)) Accept(listenFd);
    Reap(false);
  }
  if (listenFd >= 0) {
    ::close(listenFd);
    std::int32_t mine = port;
    gServerPort.compare_exchange_strong(mine, 0);
  }
  Reap(true);
  finished_.store(true, std::memory_order_release);
}

void TTCPHttpDaemon::Accept(int listenFd) {
  int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::lock_guard lock(connectionsMutex_);
  if (static_cast<int>(connections_.size()) >= kMaxConnections || terminated_.load()) {
    ::close(fd);
    return;
  }
  auto c = std::make_unique<Connection>();
  c->handler = std::make_unique<TTCPHttpThrd>(fd, config_);
  Connection* raw = c.get();
  c->thread = std::thread([raw] {
    raw->handler->Execute();
    raw->done.store(true, std::memory_order_release);
  });
  connections_.push_back(std::move(c));
}

void TTCPHttpDaemon::Reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all) (*it)->handler->Abort();
      if (all || (*it)->done.load(std::memory_order_acquire)) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished) c->thread.join();
}

}  // namespace mirvanel
