/*
 * Answers drag enter, move and drop events on the watched object by asking accepts_, and hands
 * accepted drops to drop_. Every other event goes on to the default filter.
 */
#include "client/main/DragDropFilter.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace mirvanel {

DragDropFilter::DragDropFilter(QObject* parent, std::function<bool(QDropEvent*)> accepts,
                               std::function<void(QDropEvent*)> drop)
    : QObject(parent), accepts_(std::move(accepts)), drop_(std::move(drop)) {}

bool DragDropFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      if (accepts_(move))
        move->acceptProposedAction();
      else
        move->ignore();
      // Returning true consumes the event either way, so the watched widget's own drag handling
      // never sees it.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Asked again for the drop itself; a refused drop is consumed without calling drop_.
      if (!accepts_(drop)) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      drop_(drop);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace mirvanel
