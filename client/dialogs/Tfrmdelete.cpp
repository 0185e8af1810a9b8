/*
 * Builds the warning dialog shown before a folder is deleted: a warning icon, a bold line set
 * through SetTitle, a read-only block of warning text and an agreement check box. The OK button
 * starts disabled and follows the check box, so the dialog can be accepted only while the box is
 * ticked. SetTitle can be called at any time after construction, because label2_ is created in the
 * constructor.
 */
#include "client/dialogs/Tfrmdelete.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"

namespace mirvanel {

namespace {

// Each entry becomes one line of the memo. The empty entries give blank lines, including one at
// the start and one at the end.
constexpr const char* kWarning[] = {
    "",
    "폴더안에 파일이나 포스트한 글들이 있는 상태에서 폴더삭제를 하면",
    "파일,포스트글 들은 삭제 되지 않고 폴더가 없는 상태로 전환됩니다.",
    "",
    "그러나 파일,포스트글이 있는 상태에서 폴더를 삭제하는 것을 추천하지 않습니다.",
    "폴더삭제를 원하시면 폴더안의 파일 또는 포스트글을 모두삭제 하거나 다른곳으로 이동후 ",
    "실행하는 것이 좋습니다.",
    "또는 해당 블로그 웹사이트 관리자페이지에서 분류,카테고리 관리메뉴를 추천합니다.",
    "",
    "미르바넬 프로그램에서는 폴더안에 어떠한 파일,포스트글 존재 여부를 확인하지 않으면",
    "단지 폴더삭제만 실행합니다.",
    "",
    "이를 무시하고 폴더삭제를 하여 생기는 예상치 못한 문제는 책임질수가 없습니다.",
    "",
};

}  // namespace

Tfrmdelete::Tfrmdelete(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("폴더삭제하기"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* image1 = new QLabel(this);
  image1->setObjectName("Image1");
  image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  top->addWidget(image1);
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  QFont bold = label2_->font();
  bold.setBold(true);
  label2_->setFont(bold);
  top->addWidget(label2_, 1);
  layout->addLayout(top);

  auto* memo1 = new QPlainTextEdit(this);
  memo1->setObjectName("Memo1");
  memo1->setReadOnly(true);
  memo1->setFrameShape(QFrame::NoFrame);
  QStringList lines;
  // The literals are UTF-8 source text, so fromUtf8 decodes them. Joining with '\n' gives one
  // paragraph line per entry.
  for (const char* line : kWarning) lines << QString::fromUtf8(line);
  memo1->setPlainText(lines.join('\n'));
  layout->addWidget(memo1, 1);

  auto* checkBox1 = new QCheckBox(QStringLiteral("위 내용에 동의하고 계속 진행합니다."), this);
  checkBox1->setObjectName("CheckBox1");
  layout->addWidget(checkBox1);
  QPushButton* ok = AddDialogButtons(this, layout, "BitBtn1", "BitBtn2").ok;
  // OK starts disabled. toggled passes the check state straight to setEnabled, so unticking the
  // box disables OK again.
  ok->setEnabled(false);
  connect(checkBox1, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
  // Clicking OK is the only path to accept that this file sets up.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(620, 420);
}

// label2_ exists from the constructor on, so this is valid before or after exec.
void Tfrmdelete::SetTitle(const QString& text) { label2_->setText(text); }

}  // namespace mirvanel
