// A user's road through the program's own modal loops (a question box, a
// job's dialog), which a test function cannot step through line by line:
// each step waits for what the user waits to see, then acts once.
#pragma once

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtTest>

namespace mirvanel::test {

class UserSteps : public QObject {
public:
  UserSteps() { connect(&timer_, &QTimer::timeout, this, &UserSteps::Tick); }

  UserSteps& Then(const QString& name, std::function<bool()> until, std::function<void()> act = {}) {
    steps_.push_back({name, std::move(until), std::move(act)});
    return *this;
  }
  // After a failure, run on every tick: it lets the program's loops end so
  // the test function gets back control.
  void IfFailed(std::function<void()> unwind) { unwind_ = std::move(unwind); }
  // Adds what it returns to the message of a step waited for in vain.
  void Describe(std::function<QString()> state) { describe_ = std::move(state); }
  // Fails the test when a step is still waited for after timeoutMs.
  void Start(int timeoutMs = 30000) {
    timeoutMs_ = timeoutMs;
    started_.start();
    timer_.start(20);
  }
  bool Done() const { return next_ == steps_.size(); }
  // The step still waited for, for the failure message.
  QString Waiting() const { return Done() ? QString() : steps_[next_].name; }

private:
  struct Step {
    QString name;
    std::function<bool()> until;
    std::function<void()> act;
  };

  void Tick() {
    if (busy_) return;
    busy_ = true;
    while (!Done() && !QTest::currentTestFailed() && steps_[next_].until()) {
      const Step& step = steps_[next_++];
      if (step.act) step.act();
    }
    if (!Done() && !QTest::currentTestFailed() && started_.hasExpired(timeoutMs_))
      QTest::qFail(qPrintable("waited in vain for: " + Waiting() + (describe_ ? " (" + describe_() + ")" : QString())),
                   __FILE__, __LINE__);
    if (QTest::currentTestFailed()) {
      if (unwind_) unwind_();
    } else if (Done()) {
      timer_.stop();
    }
    busy_ = false;
  }

  QTimer timer_;
  std::vector<Step> steps_;
  std::function<void()> unwind_;
  std::function<QString()> describe_;
  QElapsedTimer started_;
  int timeoutMs_ = 0;
  std::size_t next_ = 0;
  bool busy_ = false;
};

}  // namespace mirvanel::test
