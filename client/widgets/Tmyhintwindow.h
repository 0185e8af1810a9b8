// The hint window of the stored-file list: a few lines of text and an
// optional picture below them, shown near the mouse after a delay when the
// mouse has stayed put, hidden again after 5000 ms. It never takes the mouse
// or the focus.
#pragma once

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace mirvanel {

class Tmyhintwindow final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHideAfterMs = 5000;
  // The mouse may move this far on each axis during the delay.
  static constexpr int kStayWithin = 50;

  // The list that owns the hint; the hint is a window of its own all the same.
  explicit Tmyhintwindow(QWidget* owner = nullptr);

  // The owner fills the lines before ShowHint.
  QStringList& Lines() { return lines_; }
  const QStringList& Lines() const { return lines_; }
  // Draw the picture at its own size instead of stretching it into its box.
  bool DrawUnscaled() const { return drawUnscaled_; }
  void SetDrawUnscaled(bool unscaled) { drawUnscaled_ = unscaled; }

  // Shows the hint for item after delayMs, when the mouse is still within
  // reach of where it is now. picture may be null; size > 0 gives its box
  // that width and height instead of the picture's own.
  void ShowHint(const QPersistentModelIndex& item, const QPixmap& picture, int delayMs, int size);
  // Hides the window and stops a pending show; clearItem forgets the item too.
  void HideHint(bool clearItem);
  QPersistentModelIndex Item() const { return item_; }

  // Where the hint goes for the mouse at cursor: below and right of it, kept
  // on the screen the mouse is on.
  QRect HintRect(const QPoint& cursor) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void ShowNow();

  QTimer showTimer_;
  QTimer hideTimer_;
  QPixmap picture_;  // a copy: the owner's picture may go away
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  QPoint cursor_;
  QPersistentModelIndex item_;
  QStringList lines_;
  bool drawUnscaled_ = false;
};

}  // namespace mirvanel
