// Counts the events of one type a widget receives.
#pragma once

#include <QEvent>
#include <QObject>

namespace mirvanel::test {

class EventCounter : public QObject {
public:
  EventCounter(QObject* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) ++count;
    return false;
  }

private:
  QEvent::Type type_;
};

}  // namespace mirvanel::test
