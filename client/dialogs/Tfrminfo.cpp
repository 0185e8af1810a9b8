/*
 * Builds the about dialog: an icon, the bold program title, a bold version line and a read-only
 * description, closed by one default OK button. The version is read with GetFileVersion from the
 * running executable's file. The dialog only displays; it stores nothing.
 */
#include "client/dialogs/Tfrminfo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ModuleVersion.h"

namespace mirvanel {

namespace {

constexpr const char* kTitle = "미르바넬(mirvanel)::태터툴즈,티스토리 블로그 웹하드";
constexpr const char* kDescription =
    "미르바넬은 내 블로그를 웹하드처럼 쓰게 해주는 프로그램입니다.\n"
    "파일을 블로그에 올려 보관하고, 폴더(분류)별로 정리하고, 언제든 다시 받을 수 있습니다.\n"
    "알맹이파일로 다른 사람에게 파일을 나눌 수도 있습니다.";

}  // namespace

Tfrminfo::Tfrminfo(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* image1 = new QLabel(this);
  image1->setObjectName("Image1");
  QIcon icon = QApplication::windowIcon();
  // The application's window icon is used when one is set; otherwise the style's computer icon
  // stands in.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  image1->setPixmap(icon.pixmap(32, 32));
  top->addWidget(image1, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* label2 = new QLabel(QString::fromUtf8(kTitle), this);
  label2->setObjectName("Label2");
  QFont bold = label2->font();
  bold.setBold(true);
  label2->setFont(bold);
  texts->addWidget(label2);
  // applicationFilePath is the full path of the running executable, passed as UTF-8 through
  // toStdString.
  const std::string version = GetFileVersion(QApplication::applicationFilePath().toStdString());
  auto* label1 = new QLabel(QStringLiteral("버젼: %1").arg(QString::fromStdString(version)), this);
  label1->setObjectName("Label1");
  // The version line reuses the title's bold font.
  label1->setFont(bold);
  texts->addWidget(label1);
  top->addLayout(texts, 1);
  layout->addLayout(top);

  auto* memo1 = new QPlainTextEdit(QString::fromUtf8(kDescription), this);
  memo1->setObjectName("Memo1");
  memo1->setReadOnly(true);
  memo1->setFrameShape(QFrame::NoFrame);
  layout->addWidget(memo1, 1);

  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  ok->setObjectName("BitBtn1");
  // As the default button, OK is pressed by Enter.
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(520, 240);
}

}  // namespace mirvanel
