/*
 * Lets the user rebuild the file catalogue from the blog, choosing between the blog API and
 * parsing an export file whose address and post-id template it edits. The constructor builds a
 * guide tab and a settings tab, then loads the last choice from TSimpleConfig; ComboBox1Change
 * swaps the two edit boxes between the c_tistory* setting pair and the c_backupurl/c_posidprefix
 * pair. BitBtn1Click checks the export fields, writes the choice back to the settings and accepts,
 * after which the caller reads UseExport, ExportAddress and PostIdTemplate.
 */
#include "client/dialogs/Tfrmsync.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"
#include "client/dialogs/MessageBoxes.h"

namespace mirvanel {

namespace {

// One guide line per entry, joined with newlines by GuidePage; empty entries become blank lines.
constexpr const char* kGuide[] = {
    "mirvanel는 기본적으로 파일목록을 main.db 파일에 저장합니다...",
    "파일목록 가져오기(싱크)는 실제 블로그에 있는 파일목록을 ",
    "다시 찾아 가져오는 기능입니다.",
    "",
    "로컬에 있는 파일목록이 없어졌거나(main.db 가 없는 경우)",
    "또는 mirvanel 프로그램을 여러장소에서 사용하는 경우에 ",
    "로그인후 이 파일목록 가져오기 기능으로 블로그상에 실제 목록을 다시 가져옵니다.",
    "",
    "블로그에 포스트가 수백,수천개 이상 많은 경우 시간이 다소 걸릴수가 있습니다.",
    "기존 blogapi를 이용한 가져오기는 포스트가 매우 많은 경우 작동이 안될수가 있습니다.",
    "이런경우는 태터툴즈 백업파일 분석을 이용해야 합니다.",
    "",
    "다시 파일목록을 받아오기 때문에 ",
    "로컬에 저장된 해당 아이디에 해당하는 파일목록이 있다면 ",
    "가져오기가 성공적으로 완료후 모두 삭제됩니다.",
    "그러나 현재 파일목록 main.db 파일은 자동으로 backup 폴더에 ",
    "복사저장 되오니 문제가 발생할 경우 프로그램 종료후 ",
    "이 백업된 DB를 현재 폴더에 다시 복사해 주시면 됩니다.",
};

// Post-id template the default button puts in Edit2; it is not read from the settings.
constexpr const char* kDefaultPostIdTemplate = "{blogid}-{id}";

}  // namespace

Tfrmsync::Tfrmsync(TSimpleConfig& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("파일목록 가져오기"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* image1 = new QLabel(this);
  image1->setObjectName("Image1");
  image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
  top->addWidget(image1);
  auto* texts = new QVBoxLayout;
  auto* label2 = new QLabel(QStringLiteral("파일목록 가져오기에 대한 안내"), this);
  label2->setObjectName("Label2");
  QFont bold = label2->font();
  bold.setBold(true);
  label2->setFont(bold);
  texts->addWidget(label2);
  auto* label1 = new QLabel(QStringLiteral("계속 진행할까요?"), this);
  label1->setObjectName("Label1");
  texts->addWidget(label1);
  top->addLayout(texts, 1);
  layout->addLayout(top);

  pageControl1_ = new QTabWidget(this);
  pageControl1_->setObjectName("PageControl1");
  pageControl1_->tabBar()->setCursor(Qt::PointingHandCursor);
  pageControl1_->addTab(GuidePage(), QStringLiteral("안내"));
  // SettingsPage must run before the code below, which uses the radio buttons, group box and combo
  // box it creates.
  pageControl1_->addTab(SettingsPage(), QStringLiteral("가져오기 설정"));
  pageControl1_->setCurrentIndex(0);
  layout->addWidget(pageControl1_, 1);

  connect(AddDialogButtons(this, layout, "BitBtn1", "BitBtn2").ok, &QPushButton::clicked, this,
          &Tfrmsync::BitBtn1Click);

  // Any non-zero c_synctype selects the export method; the group box is shown only then, matching
  // the radio handlers.
  const bool useExport = settings_.c_synctype.load() != 0;
  (useExport ? radioButton2_ : radioButton1_)->setChecked(true);
  groupBox1_->setVisible(useExport);
  const int kind = settings_.c_synckind.load();
  // Only kind 1 selects the second row; 0 or any other stored value, for example 2, falls back to
  // row 0.
  comboBox1_->setCurrentIndex(kind == 1 ? 1 : 0);
  // setCurrentIndex does not emit activated, so the edits are filled here explicitly.
  ComboBox1Change();
  resize(560, 460);
}

QWidget* Tfrmsync::GuidePage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");
  auto* layout = new QVBoxLayout(page);
  auto* memo1 = new QPlainTextEdit(page);
  memo1->setObjectName("Memo1");
  memo1->setReadOnly(true);
  memo1->setFrameShape(QFrame::NoFrame);
  QStringList lines;
  for (const char* line : kGuide) lines << QString::fromUtf8(line);
  memo1->setPlainText(lines.join('\n'));
  layout->addWidget(memo1);
  return page;
}

QWidget* Tfrmsync::SettingsPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* layout = new QVBoxLayout(page);
  radioButton1_ = new QRadioButton(QStringLiteral("기존 BlogAPI 방법 (포스트수가 보통인 경우)"), page);
  radioButton1_->setObjectName("RadioButton1");
  radioButton2_ = new QRadioButton(QStringLiteral("태터툴즈 백업파일 분석 (포스트수가 많은 경우)"), page);
  radioButton2_->setObjectName("RadioButton2");
  layout->addWidget(radioButton1_);
  layout->addWidget(radioButton2_);

  groupBox1_ = new QGroupBox(QStringLiteral("태터툴즈 백업파일 분석 설정"), page);
  groupBox1_->setObjectName("GroupBox1");
  auto* form = new QFormLayout(groupBox1_);
  comboBox1_ = new QComboBox(groupBox1_);
  comboBox1_->setObjectName("ComboBox1");
  comboBox1_->addItems({QStringLiteral("티스토리 설정"), QStringLiteral("기타 태터툴즈 수동 설정")});
  form->addRow(QStringLiteral("종류"), comboBox1_);
  edit1_ = new QLineEdit(groupBox1_);
  edit1_->setObjectName("Edit1");
  form->addRow(QStringLiteral("백업내보내기 주소"), edit1_);
  edit2_ = new QLineEdit(groupBox1_);
  edit2_->setObjectName("Edit2");
  form->addRow(QStringLiteral("포스트 아이디 별첨 "), edit2_);
  button1_ = new QPushButton(QStringLiteral("기본값"), groupBox1_);
  button1_->setObjectName("Button1");
  form->addRow(QString(), button1_);
  layout->addWidget(groupBox1_);
  layout->addStretch();

  // Visibility follows the radio choice, because the export settings only matter for the second
  // method.
  connect(radioButton1_, &QRadioButton::clicked, this, [this] { groupBox1_->hide(); });
  connect(radioButton2_, &QRadioButton::clicked, this, [this] { groupBox1_->show(); });
  // activated fires only for user picks, so programmatic index changes do not reload the edits.
  connect(comboBox1_, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(button1_, &QPushButton::clicked, this, &Tfrmsync::Button1Click);
  return page;
}

void Tfrmsync::ComboBox1Change() {
  // Row 0 loads the c_tistory* pair, any other row the c_backupurl and c_posidprefix pair; the
  // default button is enabled only for row 0, since its defaults belong to that pair.
  const bool hostDefaults = comboBox1_->currentIndex() == 0;
  edit1_->setText(QString::fromStdString(hostDefaults ? settings_.c_tistorybackupurl.get() : settings_.c_backupurl.get()));
  edit2_->setText(
      QString::fromStdString(hostDefaults ? settings_.c_tistoryposidprefix.get() : settings_.c_posidprefix.get()));
  button1_->setEnabled(hostDefaults);
}

void Tfrmsync::Button1Click() {
  // The defaults every new settings object starts with.
  const TSimpleConfig defaults;
  // Only the address comes from that object; the post-id default is the local constant.
  edit1_->setText(QString::fromStdString(defaults.c_tistorybackupurl.get()));
  edit2_->setText(QString::fromUtf8(kDefaultPostIdTemplate));
}

void Tfrmsync::BitBtn1Click() {
  // Only the export method needs both fields; the API method accepts even with them empty.
  if (radioButton2_->isChecked() && (edit1_->text().isEmpty() || edit2_->text().isEmpty())) {
    MessageBoxes::Error(this, QStringLiteral("설정 항목을 모두 입력해주세요."));
    return;
  }
  if (radioButton1_->isChecked()) {
    // The API choice stores only the type, leaving the saved export settings as they were.
    settings_.c_synctype = 0;
  } else {
    settings_.c_synctype = 1;
    const int kind = comboBox1_->currentIndex();
    settings_.c_synckind = kind;
    // Edits are written to the pair ComboBox1Change loaded them from, so switching rows without OK
    // changes nothing stored.
    if (kind == 0) {
      settings_.c_tistorybackupurl = edit1_->text().toStdString();
      settings_.c_tistoryposidprefix = edit2_->text().toStdString();
    } else {
      settings_.c_backupurl = edit1_->text().toStdString();
      settings_.c_posidprefix = edit2_->text().toStdString();
    }
  }
  accept();
}

bool Tfrmsync::UseExport() const { return radioButton2_->isChecked(); }
QString Tfrmsync::ExportAddress() const { return edit1_->text(); }
QString Tfrmsync::PostIdTemplate() const { return edit2_->text(); }

}  // namespace mirvanel
