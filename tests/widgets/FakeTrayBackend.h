// A notification area that records what it is told, and on which thread.
#pragma once

#include <QStringList>
#include <QThread>
#include <QVector>

#include "client/widgets/TrayIconBackend.h"

namespace mirvanel::test {

class FakeTrayBackend final : public TrayIconBackend {
  Q_OBJECT
public:
  struct Message {
    QString title;
    QString text;
    int iconKind;
    int milliseconds;
  };

  bool IsAvailable() const override { return available; }
  void SetIcon(const QIcon&) override { CheckThread(); }
  void SetToolTip(const QString& tip) override {
    CheckThread();
    tips << tip;
  }
  void SetVisible(bool v) override {
    CheckThread();
    visible = v;
    if (visibleSink) *visibleSink = v;
  }
  bool ShowMessage(const QString& title, const QString& text, int iconKind, int milliseconds) override {
    CheckThread();
    if (refuse) return false;
    messages.push_back({title, text, iconKind, milliseconds});
    return true;
  }
  bool HideMessage() override {
    CheckThread();
    ++hides;
    return true;
  }

  void Click() { emit Clicked(); }
  void ClickMessage() { emit MessageClicked(); }

  bool available = true;
  bool refuse = false;
  bool visible = false;
  bool* visibleSink = nullptr;  // outlives the fake, for checks after destruction
  int hides = 0;
  QStringList tips;
  QVector<Message> messages;
  // Every call must come on the thread the tray was made on (the GUI thread).
  int wrongThreadCalls = 0;

private:
  void CheckThread() {
    if (QThread::currentThread() != thread()) ++wrongThreadCalls;
  }
};

}  // namespace mirvanel::test
