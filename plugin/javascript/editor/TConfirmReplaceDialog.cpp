/*
 * Builds a modal question with four buttons, each of which closes the dialog with its Answer value
 * as the result code. PrepareShow fills in the question and places the dialog next to the match.
 * Ask then runs the dialog, or hands it to a static hook shared by every instance, and maps a
 * plain close to Cancel.
 */
#include "TConfirmReplaceDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/AnswerTexts.h"
#include "platform/widgets/PlainMnemonicKeys.h"

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConfirmReplaceDialog"));
  setWindowTitle(QStringLiteral("바꾸기 확인"));

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("imgIcon"));
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
  lblConfirmation_ = new QLabel(this);
  lblConfirmation_->setObjectName(QStringLiteral("lblConfirmation"));
  lblConfirmation_->setTextFormat(Qt::PlainText);

  auto button = [this](const char* name, const QString& caption, Answer answer) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    // The answer is captured by value, so each button ends the dialog with its own enum value as
    // the exec result.
    connect(b, &QPushButton::clicked, this, [this, answer] { done(int(answer)); });
    return b;
  };
  QPushButton* yes = button("btnReplace", QString::fromUtf8(mirvanel::kYesAnswerText), Replace);
  yes->setDefault(true);
  QPushButton* no = button("btnSkip", QString::fromUtf8(mirvanel::kNoAnswerText), Skip);
  QPushButton* cancel = button("btnCancel", QStringLiteral("취소"), Cancel);
  QPushButton* all = button("btnReplaceAll", QStringLiteral("모두 바꾸기"), ReplaceAll);

  auto* top = new QHBoxLayout;
  top->addWidget(image, 0, Qt::AlignTop);
  top->addWidget(lblConfirmation_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(yes);
  buttons->addWidget(no);
  buttons->addWidget(cancel);
  buttons->addWidget(all);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // A fixed-size layout lets adjustSize in PrepareShow give the final width and height before the
  // dialog is placed.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  mirvanel::UsePlainMnemonicKeys(this);
}

void TConfirmReplaceDialog::PrepareShow(const QRect& editorRect, int x, int y1, int y2,
                                        const QString& searchText) {
  lblConfirmation_->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(searchText));
  // The size must be recomputed after the new text, because the placement below uses it.
  adjustSize();
  const int w = width();
  const int h = height();
  const int editorWidth = editorRect.width();
  // If the dialog is wider than the editor it is centred on it: left 100, editor width 300, w 400
  // gives x = 50. Otherwise it is only pulled left so its right edge stays inside: left 100, width
  // 800, x 700, w 300 gives x = 600.
  if (editorWidth <= w)
    x = editorRect.left() - (w - editorWidth) / 2;
  else if (x + w > editorRect.left() + editorWidth)
    x = editorRect.left() + editorWidth - w;
  // If the match's line ends below two thirds of the editor, the dialog goes 4 px above that line,
  // otherwise 4 px below it. With top 0 and height 600 the limit is 400, so y2 = 450 puts it
  // above.
  const int y = y2 > editorRect.top() + editorRect.height() * 2 / 3 ? y1 - h - 4 : y2 + 4;
  placement_ = QRect(x, y, w, h);
  move(x, y);
}

QString TConfirmReplaceDialog::Question() const { return lblConfirmation_->text(); }

TConfirmReplaceDialog::Hook& TConfirmReplaceDialog::TestHook() {
  // The hook is one function-local static for all dialogs and stays set until an empty hook
  // replaces it.
  static Hook hook;
  return hook;
}

void TConfirmReplaceDialog::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

TConfirmReplaceDialog::Answer TConfirmReplaceDialog::Ask() {
  // With a hook set, exec never runs and the hook's answer is returned unchanged.
  if (TestHook())
    return TestHook()(*this);
  const int result = exec();
  // Closing the window is a cancel.
  return result == QDialog::Rejected ? Cancel : Answer(result);
}
