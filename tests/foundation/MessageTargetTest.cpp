/*
 * Tests ThreadMessageTarget, which runs a handler on its receiver thread for messages sent from
 * other threads and hands the handler's result back to the sender. A sender on another thread
 * waits for the answer, while a send from the receiver thread calls the handler in place. After
 * close, send returns the default passed as its last argument without calling the handler. The
 * cases cover the result, the thread used, reentry, closing while senders wait, and many
 * concurrent senders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/MessageTarget.h"

using namespace mirvanel;
using namespace std::chrono_literals;

TEST(MessageTarget, HandlerRunsOnReceiverThreadAndReturnsItsResult) {
  std::thread::id seen;
  ThreadMessageTarget target([&](unsigned msg, WParam w, LParam l) -> LResult {
    seen = std::this_thread::get_id();
    return static_cast<LResult>(msg + w) * l;
  });
  // The call works out as (2024 + 1) * 10 = 20250: the handler's value comes back through send,
  // and the default -1 goes unused.
  EXPECT_EQ(target.send(2024, 1, 10, -1), 20250);
  EXPECT_EQ(seen, target.receiverThread());
}

TEST(MessageTarget, SendFromReceiverThreadRunsDirectly) {
  ThreadMessageTarget* self = nullptr;
  ThreadMessageTarget target([&](unsigned msg, WParam, LParam) -> LResult {
    if (msg == 1) return self->send(2, 0, 0, -1) + 1;  // would deadlock if queued
    return 41;
  });
  // The lambda reads self only when called, so setting it after construction is enough before the
  // first send.
  self = &target;
  // Message 1 sends message 2 from inside the handler, and the result 41 + 1 = 42 appears only if
  // that nested send runs in place.
  EXPECT_EQ(target.send(1, 0, 0, -1), 42);
}

TEST(MessageTarget, ClosedTargetAnswersDefault) {
  std::atomic<int> calls{0};
  ThreadMessageTarget target([&](unsigned, WParam, LParam) -> LResult { return ++calls; });
  target.close();
  // 7 is the default passed to send, and the counter staying 0 shows the handler never ran after
  // close.
  EXPECT_EQ(target.send(2044, 0, 0, 7), 7);
  EXPECT_EQ(calls.load(), 0);
}

// The receiver is busy in a handler (a modal question, say) while another worker
// waits; the window closes from inside the handler: the waiting worker gets its
// default at once, the one being handled gets the handler's answer when it returns.
TEST(MessageTarget, CloseReleasesWaitingSendersAndFinishesTheRunningOne) {
  std::promise<void> inHandler;
  std::promise<void> closeNow;
  // The handler on the receiver thread waits on this until the test thread decides when close
  // happens.
  auto closeSignal = closeNow.get_future().share();
  ThreadMessageTarget* self = nullptr;
  ThreadMessageTarget target([&](unsigned msg, WParam, LParam) -> LResult {
    if (msg == 1) {
      inHandler.set_value();
      closeSignal.wait();
      self->close();
      return 100;
    }
    return 200;
  });
  self = &target;

  auto first = std::async(std::launch::async, [&] { return target.send(1, 0, 0, -1); });
  // The second sender starts only once the first is inside the handler, so it has to wait behind
  // it.
  inHandler.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return target.send(2, 0, 0, -2); });
  std::this_thread::sleep_for(50ms);  // let the second sender queue up
  closeNow.set_value();

  // The waiting sender gets its default -2 instead of the handler's 200, while the running one
  // still receives 100 after close.
  EXPECT_EQ(second.get(), -2);
  EXPECT_EQ(first.get(), 100);
}

TEST(MessageTarget, ManyWorkersAllAnswered) {
  std::atomic<int> handled{0};
  ThreadMessageTarget target([&](unsigned, WParam w, LParam) -> LResult {
    ++handled;
    return static_cast<LResult>(w);
  });
  std::vector<std::thread> workers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&, t] {
      // Each value t * 1000 + i is unique across threads because i stays below 1000, so a reply
      // sent to the wrong sender shows up as a mismatch.
      for (int i = 0; i < 200; ++i)
        if (target.send(2026, static_cast<WParam>(t * 1000 + i), 0, -1) != t * 1000 + i) ++wrong;
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(wrong.load(), 0);
  // 8 threads times 200 sends gives 1600 handler calls.
  EXPECT_EQ(handled.load(), 1600);
}

TEST(MessageTarget, StopWhileWorkersWaitDoesNotHang) {
  std::promise<void> started;
  std::atomic<bool> release{false};
  // The target is held in a unique_ptr so the test can destroy it explicitly at the end.
  auto target = std::make_unique<ThreadMessageTarget>([&](unsigned msg, WParam, LParam) -> LResult {
    if (msg == 1) {
      started.set_value();
      while (!release) std::this_thread::sleep_for(1ms);
    }
    return 5;
  });
  auto busy = std::async(std::launch::async, [&] { return target->send(1, 0, 0, -1); });
  started.get_future().wait();
  auto waiting = std::async(std::launch::async, [&] { return target->send(2, 0, 0, 9); });
  // This gives the second sender time to start waiting; close then releases it with 9 while the
  // handler is still spinning.
  std::this_thread::sleep_for(20ms);
  target->close();
  EXPECT_EQ(waiting.get(), 9);
  // The busy handler is let go only after the waiting sender has returned, which shows close did
  // not wait for it; it then answers 5.
  release = true;
  EXPECT_EQ(busy.get(), 5);
  // Destroying the closed target after every sender has returned must not block.
  target.reset();
}
