// Stand-ins shared by the transfer view tests.
#pragma once

#include <QApplication>
#include <QList>
#include <QPair>
#include <QTimer>

#include <functional>

#include "client/dialogs/MessageBoxes.h"
#include "engine/Ttransbase.h"

namespace mirvanel::test {

// Records every message box and answers questions through `answer`.
struct Boxes {
  explicit Boxes(std::function<bool(const QString&)> answer = [](const QString&) { return true; }) {
    MessageBoxes::SetResponder([this, answer](MessageBoxes::Kind kind, const QString& text) {
      shown.append({kind, text});
      return kind == MessageBoxes::Kind::Question && answer(text);
    });
  }
  explicit Boxes(bool yes) : Boxes([yes](const QString&) { return yes; }) {}
  ~Boxes() { MessageBoxes::SetResponder({}); }
  QStringList Texts() const {
    QStringList texts;
    for (const auto& box : shown) texts << box.second;
    return texts;
  }
  QList<QPair<MessageBoxes::Kind, QString>> shown;
};

// A job that shows a progress record and ends when told.
class FakeJob : public Ttransbase {
public:
  explicit FakeJob(JobKind kind, bool endAtOnce = true) : Ttransbase(TtransAccount{}), kind_(kind), endAtOnce_(endAtOnce) {}
  ~FakeJob() override { Join(); }
  JobKind Kind() const noexcept override { return kind_; }

protected:
  void Execute() override {
    if (!endAtOnce_) Wait(60);
  }

private:
  JobKind kind_;
  bool endAtOnce_;
};

}  // namespace mirvanel::test
