/*
 * Builds the options dialog from values read from the host's settings once, at construction: an
 * extension list and a host-preview flag for music and for images, and for movies an extension
 * list, a choice between two openers, a program path and two flags. Save writes every control back
 * under the same key the constructor read it from. OK runs Save and then accepts; Cancel only
 * rejects, so nothing is written. The program button is enabled only while the first opener choice
 * is selected, and a connection keeps it in step as the choice changes.
 */
#include "plugin/media/windows/Tfrmoption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugin/media/windows/FennimoContext.h"

namespace mirvanel::fennimo {

namespace {

constexpr const char* kUseDefault = "미르바넬 기본 미리보기 사용";

// The box is checked only when the stored value is exactly 1, and the settings key also becomes
// its object name.
QCheckBox* CheckBox(const char* key, const char* caption, int value, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(key);
  box->setChecked(value == 1);
  return box;
}

QLineEdit* Edit(const char* key, const std::string& text, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(key);
  return edit;
}

}  // namespace

Tfrmoption::Tfrmoption(const FennimoContext& context, QWidget* owner) : QDialog(owner), context_(context) {
  setObjectName("Tfrmoption");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  const HostSettings store = context.Store();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("지원되는 확장자를 편집합니다. ;(세미콜론)으로 구분해주세요.", this));

  // A kind's group: its extension list, then whether the host previews it.
  auto kindGroup = [&](const char* title, const char* listKey, const char* listDefault, const char* editName,
                       const char* flagKey, QLineEdit*& edit, QCheckBox*& flag) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    auto* groupLayout = new QVBoxLayout(group);
    edit = Edit(editName, store.ReadString(listKey, listDefault), group);
    // Integers are read with a default followed by the bounds 0 and 1, and both host-preview flags
    // default to 0.
    flag = CheckBox(flagKey, kUseDefault, store.ReadInteger(flagKey, 0, 0, 1), group);
    groupLayout->addWidget(edit);
    groupLayout->addWidget(flag);
    layout->addWidget(group);
  };
  kindGroup("음악파일(내장 플레이어)", "preview_music", ".mp3;.wma;.ogg", "c_preview_music", "usemusicdefalut",
            previewMusic_, useMusicDefault_);
  kindGroup("이미지파일(인터넷 브라우져)", "preview_image", ".jpg;.gif;.bmp;.png", "c_preview_image",
            "useimagedefalut", previewImage_, useImageDefault_);

  auto* movie = new QGroupBox("동영상파일", this);
  auto* movieLayout = new QVBoxLayout(movie);
  previewMovie_ = Edit("c_preview_movie", store.ReadString("preview_movie", ".wmv;.flv;.avi"), movie);
  movieLayout->addWidget(previewMovie_);
  auto* programRow = new QHBoxLayout;
  movieType_ = new QComboBox(movie);
  movieType_->setObjectName("movietype");
  movieType_->addItem("외부 동영상 플레이어 선택");
  movieType_->addItem("윈도우 기본 연결 프로그램");
  // movietype defaults to 1, and its value is used directly as the combo index.
  movieType_->setCurrentIndex(store.ReadInteger("movietype", 1, 0, 1));
  chooseProgram_ = new QPushButton("파일선택", movie);
  chooseProgram_->setObjectName("selectprogram");
  chooseProgram_->setEnabled(movieType_->currentIndex() == 0);
  programRow->addWidget(movieType_);
  programRow->addWidget(chooseProgram_);
  movieLayout->addLayout(programRow);
  // The program path is a label, so only ChooseProgram changes it.
  movieExecute_ = new QLabel(QString::fromStdString(store.ReadString("movieexecute", "")), movie);
  movieExecute_->setObjectName("movieexecute");
  movieLayout->addWidget(movieExecute_);
  movieSaveDialog_ = CheckBox("moviesavedialog", "열기전 파일저장 위치 지정 (다운로드 하면서 바로보기 효과)",
                              store.ReadInteger("moviesavedialog", 0, 0, 1), movie);
  // Unlike the music and image flags, the movie flag defaults to 1.
  useMovieDefault_ = CheckBox("usemoviedefalut", kUseDefault, store.ReadInteger("usemoviedefalut", 1, 0, 1), movie);
  movieLayout->addWidget(movieSaveDialog_);
  movieLayout->addWidget(useMovieDefault_);
  layout->addWidget(movie);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("확인", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ok");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("취소", QDialogButtonBox::RejectRole);
  cancel->setObjectName("cancel");
  layout->addWidget(buttons);
  // SetFixedSize keeps the dialog at its layout's size, in line with the fixed-size window hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(movieType_, &QComboBox::currentIndexChanged, this,
          [this](int index) { chooseProgram_->setEnabled(index == 0); });
  connect(chooseProgram_, &QPushButton::clicked, this, [this] { ChooseProgram(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    Save();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmoption::ChooseProgram() {
  // The picker starts in the current path's folder, or with no folder when the label is empty; an
  // empty result, as from cancelling, keeps the old path.
  QString folder = QFileInfo(movieExecute_->text()).absolutePath();
  QString path = context_.prompts->ChooseProgram(this, movieExecute_->text().isEmpty() ? QString() : folder);
  if (!path.isEmpty()) movieExecute_->setText(path);
}

void Tfrmoption::Save() {
  const HostSettings store = context_.Store();
  store.WriteString("preview_image", previewImage_->text().toStdString());
  store.WriteString("preview_music", previewMusic_->text().toStdString());
  store.WriteString("preview_movie", previewMovie_->text().toStdString());
  store.WriteInteger("usemusicdefalut", useMusicDefault_->isChecked() ? 1 : 0);
  store.WriteInteger("useimagedefalut", useImageDefault_->isChecked() ? 1 : 0);
  store.WriteInteger("usemoviedefalut", useMovieDefault_->isChecked() ? 1 : 0);
  // The combo index is stored as it is, so as 0 or 1.
  store.WriteInteger("movietype", movieType_->currentIndex());
  store.WriteString("movieexecute", movieExecute_->text().toStdString());
  store.WriteInteger("moviesavedialog", movieSaveDialog_->isChecked() ? 1 : 0);
}

}  // namespace mirvanel::fennimo
