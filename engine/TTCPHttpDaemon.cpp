/*
 * Runs the seed server's accept loop on its own thread. Run picks the port, publishes it in a
 * process-wide atomic and to the window, then repeats Accept, CutOffLateHeads and Reap until
 * terminated_ is set. Each accepted socket gets a Connection with its own handler thread, kept in
 * connections_ under connectionsMutex_. Terminate only aborts; handler threads are joined in Reap,
 * and Wait joins the listening thread.
 */
#include "engine/TTCPHttpDaemon.h"

#include <chrono>

#include "engine/TTCPHttpThrd.h"

namespace mirvanel {

namespace {

// Shared by every daemon in the process; a daemon clears it only while it still holds that
// daemon's own port.
std::atomic<std::int32_t> gServerPort{0};

// Whether something already answers on the loopback port.
bool SomethingListens(int port) {
  net::TcpSocket probe;
  // A connect within 1000 ms means the port is already taken.
  return probe.Connect("127.0.0.1", std::to_string(port), 1000);
}

}  // namespace

struct TTCPHttpDaemon::Connection {
  explicit Connection(const TSimpleConfig& config) : handler(std::make_unique<TTCPHttpThrd>(config)) {}
  std::unique_ptr<TTCPHttpThrd> handler;
  std::thread thread;
  std::atomic<bool> done{false};
  std::chrono::steady_clock::time_point accepted = std::chrono::steady_clock::now();
  bool cutOff = false;  // aborted by the daemon, ending; no longer counts
};

TTCPHttpDaemon::TTCPHttpDaemon(MessageTarget* window, std::int32_t configuredPort, const TSimpleConfig& config,
                               int defaultPort)
    : window_(window), configuredPort_(configuredPort), config_(config), defaultPort_(defaultPort) {}

TTCPHttpDaemon::~TTCPHttpDaemon() { Wait(); }

std::int32_t TTCPHttpDaemon::ServerPort() { return gServerPort.load(); }

void TTCPHttpDaemon::Start() {
  // A second Start is ignored while the thread exists.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    Run();  // sets finished_ on every way out
    if (onFinished_) onFinished_();
  });
}

void TTCPHttpDaemon::Terminate() {
  terminated_.store(true);
  listener_.Abort();
  std::lock_guard lock(connectionsMutex_);
  // Done under the lock, so no connection is removed from the list while it is being aborted.
  for (auto& c : connections_) c->handler->Abort();
}

void TTCPHttpDaemon::Wait() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

bool TTCPHttpDaemon::Listen(int port) {
  // Loopback only: the server hands out the user's stored files. The backlog
  // holds a burst of connections while the loop starts their threads.
  return port > 0 && port <= 65535 && listener_.Listen("127.0.0.1", std::to_string(port), 128);
}

void TTCPHttpDaemon::Run() {
  // A negative port ends at once, without a message to the window.
  if (configuredPort_ < 0) {
    finished_.store(true, std::memory_order_release);
    return;
  }
  int port = 0;
  if (configuredPort_ > 0) {
    port = configuredPort_;
  } else if (!SomethingListens(defaultPort_)) {
    port = defaultPort_;
  }
  // Terminated before listening counts as a failure. For example, with configured port 0 and 10024
  // taken, port stays 0: the window is told 0 and the loop never runs.
  if (port > 0 && (terminated_.load() || !Listen(port))) port = 0;
  // The window learns a port only once it is really ours.
  gServerPort.store(port);
  if (window_) window_->send(kMsgSeedServerPort, static_cast<WParam>(port), 0, 0);
  while (port > 0 && !terminated_.load()) {
    Accept();
    CutOffLateHeads();
    Reap(false);
  }
  if (port > 0) {
    listener_.Close();
    std::int32_t mine = port;
    // Another daemon may have published its port meanwhile; compare_exchange leaves that value
    // alone.
    gServerPort.compare_exchange_strong(mine, 0);
  }
  // Aborts and joins every handler that is still left.
  Reap(true);
  finished_.store(true, std::memory_order_release);
}

void TTCPHttpDaemon::Accept() {
  auto c = std::make_unique<Connection>(config_);
  // Accepts into the handler's own socket, waiting at most 1000 ms, so terminated_ is rechecked
  // about once a second.
  if (!listener_.Accept(c->handler->Socket(), 1000)) {
    // Out of descriptors and the like: do not spin.
    if (listener_.LastError() == net::NetError::Other) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return;
  }
  std::lock_guard lock(connectionsMutex_);
  // c is destroyed on return, which closes the socket just accepted.
  if (terminated_.load()) return;  // closed with c
  int live = 0;
  Connection* oldestWaiting = nullptr;
  for (auto& other : connections_) {
    if (other->cutOff) continue;
    ++live;
    if (!other->handler->HeadDone() && (!oldestWaiting || other->accepted < oldestWaiting->accepted))
      oldestWaiting = other.get();
  }
  // Example: with 32 live connections, the oldest one still reading its request is cut off and the
  // new one takes its place.
  if (live >= kMaxConnections) {
    // Ending connections still hold a thread until reaped: bound them too.
    if (!oldestWaiting || static_cast<int>(connections_.size()) >= 2 * kMaxConnections) return;
    oldestWaiting->cutOff = true;
    oldestWaiting->handler->Abort();
  }
  Connection* raw = c.get();
  // The raw pointer stays valid because a Connection is destroyed only after Reap has joined its
  // thread.
  c->thread = std::thread([raw] {
    raw->handler->Execute();
    raw->done.store(true, std::memory_order_release);
  });
  connections_.push_back(std::move(c));
}

void TTCPHttpDaemon::CutOffLateHeads() {
  // Connections accepted before this instant have had the whole head time-out.
  const auto late = std::chrono::steady_clock::now() - std::chrono::milliseconds(TTCPHttpThrd::kHeadTimeoutMs);
  std::lock_guard lock(connectionsMutex_);
  for (auto& c : connections_) {
    if (c->cutOff || c->accepted > late || c->handler->HeadDone()) continue;
    c->cutOff = true;
    c->handler->Abort();
  }
}

void TTCPHttpDaemon::Reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all) (*it)->handler->Abort();
      // With all set, every handler is aborted and then collected whether done or not.
      if (all || (*it)->done.load(std::memory_order_acquire)) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock, so Accept and Terminate are not held up while a handler finishes.
  for (auto& c : finished) c->thread.join();
}

}  // namespace mirvanel
