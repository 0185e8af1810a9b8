/*
 * Builds the seed information dialog in one of two modes. In edit mode the site field starts with
 * the product home address and the description with a default text. Otherwise the given site
 * becomes the label's text, the description is shown read-only, and the site field and cancel
 * button are hidden. Descriptions carry CRLF line ends outside the dialog and LF inside the
 * editor. In view mode a mouse release on the label reaches Label1Click through the event filter,
 * which opens the site only if it is an http or https address with a host.
 */
#include "plugin/media/windows/Tfrmseedinfo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/ProductHome.h"
#include "plugin/media/core/DesktopSeam.h"

namespace mirvanel::fennimo {

namespace {

// Somebody else's seed names the site: only a web address is ever opened.
bool IsWebAddress(const QString& text) {
  QUrl url(text.trimmed(), QUrl::StrictMode);
  QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace

Tfrmseedinfo::Tfrmseedinfo(QWidget* owner, bool editMode, DesktopSeam* desktop, const QString& siteAddress,
                           const QString& description)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), editMode_(editMode), desktop_(desktop) {
  setWindowTitle("알맹이 정보");
  Label1 = new QLabel("관련 사이트", this);
  Edit1 = new QLineEdit(this);
  Label2 = new QLabel("기타 설명,정보", this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  BitBtn1 = new QPushButton("확인", this);
  BitBtn2 = new QPushButton("취소", this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(Label2);
  layout->addWidget(Memo1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  // With the cancel button hidden in view mode, equal stretches on both sides centre the single OK
  // button. In edit mode both buttons stay right-aligned.
  buttons->addStretch(editMode_ ? 0 : 1);
  layout->addLayout(buttons);
  resize(520, 300);

  if (editMode_) {
    setWindowTitle("생성하는 알맹이파일 정보를 입력해주세요.");
    Edit1->setText(kProductHomeAddress);
    Memo1->setPlainText(QString(kSeedInfoDefaultText).replace("\r\n", "\n"));
  } else {
    Label1->setText(siteAddress);
    Memo1->setPlainText(QString(description).replace("\r\n", "\n"));
    Edit1->hide();
    BitBtn2->hide();
    Memo1->setReadOnly(true);
    Memo1->setBackgroundRole(QPalette::Button);
    if (IsWebAddress(siteAddress)) {
      Label1->setCursor(Qt::PointingHandCursor);
      Label1->setStyleSheet("color: #0000ff; text-decoration: underline;");
    }
    // This stops the label from taking the mouse for text selection, so releases go to this
    // dialog's filter.
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);
    Label1->installEventFilter(this);
  }
  BitBtn1->setFocus();
}

bool Tfrmseedinfo::eventFilter(QObject* watched, QEvent* event) {
  // The click is handled and the event is still passed on, never consumed.
  if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) Label1Click();
  return QDialog::eventFilter(watched, event);
}

QString Tfrmseedinfo::Title() const { return Edit1->text(); }

// This puts back the CRLF line ends removed when the text was loaded.
QString Tfrmseedinfo::Description() const { return Memo1->toPlainText().replace("\n", "\r\n"); }

void Tfrmseedinfo::Label1Click() {
  // The method is public, so it repeats the mode check that the filter's installation already
  // implies. A null desktop seam simply means no site is opened.
  if (editMode_ || !desktop_) return;
  QString text = Label1->text();
  if (!text.isEmpty() && IsWebAddress(text)) desktop_->Open(text.trimmed().toStdString());
}

}  // namespace mirvanel::fennimo
