// Drag and drop on a widget that is not ours to subclass (a view's
// viewport): the owner decides through two functions.
#pragma once

#include <functional>

#include <QObject>

class QDragMoveEvent;
class QDropEvent;

namespace mirvanel {

class DragDropFilter : public QObject {
  Q_OBJECT
public:
  // accepts: whether a drag at its position may drop (enter and move);
  // drop: the drop itself, once accepts said yes.
  DragDropFilter(QObject* parent, std::function<bool(QDropEvent*)> accepts,
                 std::function<void(QDropEvent*)> drop);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::function<bool(QDropEvent*)> accepts_;
  std::function<void(QDropEvent*)> drop_;
};

}  // namespace mirvanel
