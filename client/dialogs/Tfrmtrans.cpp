/*
 * Shows the progress of one long job: the main window writes the labels and bar through the
 * accessors and appends coloured log lines with AddLine. SetJob links the job, and while
 * JobRunning is true, Esc and the title bar cannot close the window and the button asks before
 * cancelling. Once no job runs, the button and Esc go to onClose_, or fall back to hiding and
 * rejecting.
 */
#include "client/dialogs/Tfrmtrans.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/dialogs/MessageBoxes.h"
#include "client/transfer/BgrColor.h"
#include "engine/Tseedwrite.h"
#include "engine/Tsyncpost.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

namespace {

// Kind 1 gives 0x008000, green whichever byte order BgrColor reads; kind 2 goes through BgrColor
// too, and any other kind is black.
QColor KindColor(int kind) {
  switch (kind) {
    case 1:
      return BgrColor(0x008000);
    case 2:
      return BgrColor(0xFF0000);
    default:
      return Qt::black;
  }
}

}  // namespace

Tfrmtrans::Tfrmtrans(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
  setWindowTitle(QStringLiteral("진행상황"));
  auto* layout = new QVBoxLayout(this);
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  layout->addWidget(label2_);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);
  progressBar1_ = new QProgressBar(this);
  progressBar1_->setObjectName("ProgressBar1");
  progressBar1_->setTextVisible(false);
  layout->addWidget(progressBar1_);
  button1_ = new QPushButton(QStringLiteral("취소하기"), this);
  button1_->setObjectName("Button1");
  button1_->setCursor(Qt::PointingHandCursor);
  layout->addWidget(button1_, 0, Qt::AlignRight);
  memo1_ = new QTextEdit(this);
  memo1_->setObjectName("memo1");
  memo1_->setReadOnly(true);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memo1_, 1);
  connect(button1_, &QPushButton::clicked, this, &Tfrmtrans::Button1Click);
  resize(520, 360);
}

// True only between the job's start and finish; a null job counts as not running.
bool Tfrmtrans::JobRunning() const { return job_ && job_->Started() && !job_->Finished(); }

void Tfrmtrans::Clear() {
  position_ = 0;
  memo1_->clear();
  progressBar1_->setValue(0);
}

void Tfrmtrans::AddLine(int kind, const QString& text) {
  QTextDocument* document = memo1_->document();
  const bool empty = document->isEmpty();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // The first line goes into the empty first block, so the log never starts with a blank line.
  if (!empty) cursor.insertBlock();
  QTextCharFormat format;
  format.setForeground(KindColor(kind));
  cursor.insertText(text, format);
  // The oldest lines go, never the newest: errors that keep the dialog open
  // stay readable however long the job talks.
  while (document->blockCount() > kMaxLines) {
    QTextCursor first(document);
    first.movePosition(QTextCursor::Start);
    // Selecting from the start to the next block's start removes the first line together with its
    // separator.
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    first.removeSelectedText();
  }
  // Grows by the text length plus 2 per line, e.g. "abc" adds 5; only Clear resets it, and trimmed
  // lines do not lower it.
  position_ += static_cast<std::int32_t>(text.size()) + 2;
  memo1_->verticalScrollBar()->setValue(memo1_->verticalScrollBar()->maximum());
}

void Tfrmtrans::Button1Click() {
  if (JobRunning()) {
    if (!MessageBoxes::Question(this, QStringLiteral("취소 하시겠습니까?"), DefaultAnswer::Yes)) return;
    // The question box runs its own event loop, so the job may have finished meanwhile, and then
    // there is nothing to cancel.
    if (!JobRunning()) return;
    // A rebuild or a seed write may sit in one long request: abort it at once.
    const bool hard = dynamic_cast<Tsyncpost*>(job_) || dynamic_cast<Tseedwrite*>(job_);
    job_->Cancel(!hard);
    return;
  }
  if (onClose_)
    onClose_();
  else
    hide();
}

void Tfrmtrans::showEvent(QShowEvent* event) {
  if (mainWindow_) {
    const QRect main = mainWindow_->frameGeometry();
    // Centres on the main window's frame: a main window at left 100 and width 800 with a 520-wide
    // dialog gives x = 100 + 400 - 260 = 240.
    move(main.left() + main.width() / 2 - width() / 2, main.top() + main.height() / 2 - height() / 2);
  }
  QDialog::showEvent(event);
}

void Tfrmtrans::closeEvent(QCloseEvent* event) {
  if (JobRunning()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void Tfrmtrans::reject() {
  if (JobRunning()) return;
  // As "닫기" does: through the main window, which gives its list the keys.
  if (onClose_)
    onClose_();
  else
    QDialog::reject();
}

}  // namespace mirvanel
