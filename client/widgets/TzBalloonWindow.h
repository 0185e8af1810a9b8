// The window of a balloon tip: a rounded box with a stem whose point touches
// the target point, an icon, a bold title and the text. Top-most, never takes
// the focus. Owned and driven by TzAPIBalloon.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace mirvanel {

class TzBalloonWindow final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMargin = 8;
  static constexpr int kStemHeight = 14;
  static constexpr int kStemWidth = 16;

  TzBalloonWindow();

  // iconKind: 0 none, 1 information, 2 warning, 3 error. maxTextWidth > 0
  // wraps the text at that width.
  void SetContent(const QString& title, int iconKind, const QString& text, const QFont& font,
                  const QColor& background, int maxTextWidth);
  // Sizes the window and moves it so the stem's point is at target (screen
  // coordinates), kept on the screen that holds the point.
  void Place(const QPoint& target);
  // Where the stem points, in screen coordinates.
  QPoint Target() const { return target_; }
  QString Title() const { return title_; }
  QString Text() const { return text_; }

signals:
  void Pressed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QSize BodySize() const;

  QString title_;
  QString text_;
  QPixmap icon_;
  QFont font_;
  QColor background_;
  int maxTextWidth_ = -1;
  QPoint target_;
  bool stemUp_ = true;  // body below the point
  int stemX_ = 0;       // the stem's point, from the window's left edge
};

}  // namespace mirvanel
