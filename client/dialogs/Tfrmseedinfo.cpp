/*
 * Shows or collects a seed file's site address and description in one dialog whose mode
 * SetEditMode picks before it is shown. showEvent sets the mode up on every show: edit mode
 * refills the fields with the home address and a stock description, while view mode turns the site
 * label into a link, hides the input parts and moves OK under the text. In view mode a click on
 * the label reaches Label1Click through the event filter, and Esc accepts. A static opener, empty
 * unless SetUrlOpener sets one, decides how links open.
 */
#include "client/dialogs/Tfrmseedinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "client/transfer/BgrColor.h"
#include "client/widgets/DesktopOpener.h"
#include "common/ProductHome.h"

namespace mirvanel {

namespace {

// Empty: the desktop's handler.
std::function<bool(const QUrl&)>& UrlOpener() {
  // Function-local static shared by every dialog; it stays set until SetUrlOpener replaces it.
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

constexpr std::int32_t kLinkBgr = 0xFF0000;

}  // namespace

void Tfrmseedinfo::SetUrlOpener(std::function<bool(const QUrl&)> opener) {
  UrlOpener() = std::move(opener);
}

Tfrmseedinfo::Tfrmseedinfo(TSimpleConfig& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("알맹이 정보"));
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(QStringLiteral("관련 사이트"), this);
  label1_->setObjectName("Label1");
  // Lets eventFilter see the label's mouse releases, since a QLabel has no clicked signal.
  label1_->installEventFilter(this);
  layout->addWidget(label1_);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  layout->addWidget(edit1_);
  auto* label2 = new QLabel(QStringLiteral("기타 설명,정보"), this);
  label2->setObjectName("Label2");
  layout->addWidget(label2);
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("Memo1");
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memo1_, 1);

  auto* buttons = new QHBoxLayout;
  button1_ = new QPushButton(QStringLiteral("마지막 입력정보"), this);
  button1_->setObjectName("Button1");
  bitBtn1_ = new QPushButton(QStringLiteral("확인"), this);
  bitBtn1_->setObjectName("BitBtn1");
  bitBtn1_->setDefault(true);
  bitBtn2_ = new QPushButton(QStringLiteral("취소"), this);
  bitBtn2_->setObjectName("BitBtn2");
  buttons->addWidget(button1_);
  buttons->addStretch();
  buttons->addWidget(bitBtn1_);
  buttons->addWidget(bitBtn2_);
  layout->addLayout(buttons);
  connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
  connect(button1_, &QPushButton::clicked, this, &Tfrmseedinfo::Button1Click);
  resize(480, 320);
}

void Tfrmseedinfo::SetSeedInfo(const QString& site, const QString& description) {
  label1_->setText(site);
  memo1_->setPlainText(description);
}

QString Tfrmseedinfo::Site() const { return edit1_->text(); }
QString Tfrmseedinfo::Description() const { return memo1_->toPlainText(); }

void Tfrmseedinfo::showEvent(QShowEvent* event) {
  // Runs on every show, so edit mode overwrites whatever the fields held with these defaults each
  // time.
  if (editMode_) {
    setWindowTitle(QStringLiteral("생성하는 알맹이파일 정보를 입력해주세요."));
    edit1_->setText(QString::fromUtf8(kProductHomeAddress));
    memo1_->setPlainText(QStringLiteral(
        "이 알맹이파일은 미르바넬(mirvanel)를 이용하여 생성되었습니다.\n\n알맹이파일의 버젼은 2 입니다.\n\n"
        "알맹이파일안에는 파일이름,크기,주소외에 어떠한 블로그정보도 포함되지 않습니다."));
  } else {
    label1_->setCursor(Qt::PointingHandCursor);
    QFont font = label1_->font();
    font.setUnderline(true);
    label1_->setFont(font);
    QPalette palette = label1_->palette();
    palette.setColor(QPalette::WindowText, BgrColor(kLinkBgr));
    label1_->setPalette(palette);
    edit1_->hide();
    bitBtn2_->hide();
    button1_->hide();
    memo1_->setReadOnly(true);
    QPalette memoPalette = memo1_->palette();
    // The read-only memo takes the button background colour from the label's palette, so it looks
    // like a panel rather than an input.
    memoPalette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo1_->setPalette(memoPalette);
    // The button row is the main layout's last item only before the move; afterwards the last item
    // is bitBtn1_ itself, whose layout() is null, so the move must happen just once.
    if (!centred_) {
      // The only button left, centred under the text.
      auto* main = static_cast<QVBoxLayout*>(layout());
      static_cast<QHBoxLayout*>(main->itemAt(main->count() - 1)->layout())->removeWidget(bitBtn1_);
      main->addWidget(bitBtn1_, 0, Qt::AlignHCenter);
      centred_ = true;
    }
  }
  QDialog::showEvent(event);
  bitBtn1_->setFocus();
}

void Tfrmseedinfo::reject() {
  // In view mode Esc answers like the OK button.
  if (!editMode_ && !bitBtn2_->isVisible()) {
    accept();
    return;
  }
  QDialog::reject();
}

bool Tfrmseedinfo::eventFilter(QObject* watched, QEvent* event) {
  // Only a release in view mode counts; returning true keeps the label from handling it further.
  if (watched == label1_ && event->type() == QEvent::MouseButtonRelease && !editMode_) {
    Label1Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool Tfrmseedinfo::Label1Click() {
  const QString text = label1_->text().trimmed();
  if (text.isEmpty()) return false;
  const QUrl url(text, QUrl::StrictMode);
  // A seed comes from anyone: only web addresses go to the desktop's handler.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return false;
  // A set opener's own result is returned; the desktop path below reports true whatever it does.
  if (UrlOpener()) return UrlOpener()(url);
  DesktopOpener::Open(this, url.toString(QUrl::FullyEncoded));
  return true;
}

void Tfrmseedinfo::Button1Click() {
  const std::string url = settings_.c_lastseedurl.get();
  const std::string desc = settings_.c_lastseeddesc.get();
  // Empty saved values leave the current text in place rather than clearing it.
  if (!url.empty()) edit1_->setText(QString::fromStdString(url));
  if (!desc.empty()) memo1_->setPlainText(QString::fromStdString(desc));
}

}  // namespace mirvanel
