/*
 * Builds and runs a modal one-line input dialog, placing each child by hand in dialog units. A
 * horizontal unit is a quarter of the average character width and a vertical unit an eighth of the
 * font height. The prompt wraps at up to 164 units, the edit sits below it, and the two buttons
 * sit below that. The dialog's height follows from the cancel button's bottom, and the text is
 * written back only when the dialog is accepted.
 */
#include "client/widgets/InputQueryEx.h"

#include <algorithm>

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace mirvanel {

namespace {

constexpr int kMaxLength = 255;

}  // namespace

// The 52 letters' total advance is divided by 52 with integer division, so it rounds down; an
// advance of 364 gives 7.
QSize GetAveCharSize(const QFont& font) {
  const QFontMetrics fm(font);
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return {fm.horizontalAdvance(letters) / 52, fm.height()};
}

bool InputQueryEx(const QString& caption, const QString& prompt, QString& value, QWidget* parent) {
  QDialog form(parent);
  form.setWindowTitle(caption);
  form.setObjectName("InputQueryEx");
  const QSize unit = GetAveCharSize(form.font());
  // With an average width of 7, dx(8) is 14 and dx(164) is 287.
  auto dx = [&](int n) { return n * unit.width() / 4; };
  auto dy = [&](int n) { return n * unit.height() / 8; };

  auto* label = new QLabel(prompt, &form);
  label->setObjectName("Prompt");
  label->setWordWrap(true);
  // The label takes its natural width up to the edit's width, and heightForWidth gives the height
  // its wrapped lines need at that width.
  const int labelWidth = std::min(label->sizeHint().width(), dx(164));
  label->setGeometry(dx(8), dy(8), labelWidth, label->heightForWidth(labelWidth));

  auto* edit = new QLineEdit(value, &form);
  edit->setObjectName("Edit");
  edit->setMaxLength(kMaxLength);
  // + 1 turns the label's inclusive bottom into the first free row; the edit starts 5 pixels below
  // that.
  edit->setGeometry(dx(8), label->geometry().bottom() + 1 + 5, dx(164), edit->sizeHint().height());
  edit->selectAll();

  const int buttonTop = edit->geometry().bottom() + 1 + 15;
  // Korean like every other button of the program.
  auto* ok = new QPushButton(QStringLiteral("확인"), &form);
  ok->setObjectName("OK");
  ok->setDefault(true);
  ok->setGeometry(dx(38), buttonTop, dx(50), dy(14));
  auto* cancel = new QPushButton(QStringLiteral("취소"), &form);
  cancel->setObjectName("Cancel");
  cancel->setGeometry(dx(92), buttonTop, dx(50), dy(14));
  QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);

  // The dialog is 180 units wide and ends 13 pixels below the buttons; its size is fixed, so the
  // hand-placed children never move.
  form.setFixedSize(dx(180), cancel->geometry().bottom() + 1 + 13);
  // Over the window that asked, where the user is looking; the screen's
  // centre only without one. Kept inside that screen either way.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect over = parent ? parent->window()->frameGeometry() : screen->geometry();
    const QRect area = screen->availableGeometry();
    QPoint at = over.center() - form.rect().center();
    // std::max keeps the upper bound no less than the lower, as std::clamp requires; a dialog
    // wider than the available area sits at its left edge.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - form.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - form.height())));
    form.move(at);
  }
  edit->setFocus();
  // On cancel or close, value is left untouched.
  if (form.exec() != QDialog::Accepted) return false;
  value = edit->text();
  return true;
}

}  // namespace mirvanel
