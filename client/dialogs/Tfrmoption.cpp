/*
 * Builds the settings dialog as six tab pages over the shared TSimpleConfig. Each Add helper
 * creates one control named after its settings key and loads it from the field. It also pushes a
 * closure into stores_ that writes the control back, and nothing is written until Button1Click
 * runs every closure on OK, so Cancel leaves the settings untouched. IntKey reaches integer fields
 * through getter and setter lambdas that hold references to the fields. The plug-in page is filled
 * on its first showing through PageControl1Change, and its choices are saved on OK only when it
 * was filled.
 */
#include "client/dialogs/Tfrmoption.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/dialogs/ColorPicker.h"
#include "client/dialogs/DialogButtons.h"
#include "client/main/MainFiles.h"
#include "engine/TSimpleConfig.h"

namespace mirvanel {

namespace {

template <class Field>
std::function<std::int32_t()> IntGetter(Field& field) {
  // Captures the field by reference, so every call reads its current value.
  return [&field] { return static_cast<std::int32_t>(field.load()); };
}

template <class Field>
std::function<void(std::int32_t)> IntSetter(Field& field) {
  return [&field](std::int32_t v) { field.store(v); };
}

// layout is an out parameter giving the caller the page's layout. The page has no parent until
// addTab takes it.
QWidget* NewPage(const char* name, QVBoxLayout*& layout) {
  auto* page = new QWidget;
  page->setObjectName(name);
  layout = new QVBoxLayout(page);
  return page;
}

// A fixed-size dialog takes the size of the page it shows; the tallest page
// sets the height for all, so switching pages does not make it jump.
void KeepTallestPageHeight(QTabWidget* pages) {
  // Polishing first applies style metrics, so the size hints measured below are final.
  pages->ensurePolished();
  const int shown = pages->currentIndex();
  int height = 0;
  for (int i = 0; i < pages->count(); ++i) {
    // Each tab is made current in turn, and the largest height is kept. For example, pages
    // measuring 300, 420 and 380 give a minimum of 420.
    pages->setCurrentIndex(i);
    const QSize hint = pages->sizeHint();
    // Word-wrapped Note labels make a page's height depend on its width, so heightForWidth at the
    // hint width can exceed the plain hint.
    height = std::max({height, hint.height(), pages->hasHeightForWidth() ? pages->heightForWidth(hint.width()) : 0});
  }
  // The previously current tab is restored, so the dialog opens on the same page.
  pages->setCurrentIndex(shown);
  pages->setMinimumHeight(height);
}

QLabel* Note(const char* text) {
  // Word wrap lets long notes wrap inside the page width. The label is reparented when it is added
  // to a layout.
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setWordWrap(true);
  return label;
}

// The defaults of the settings file: upload, download, error, progress.
constexpr std::int32_t kDefaultColors[] = {0xDDFFFF, 0xFFD1D1, 0xDCD8F6, 0xEAE5D8};
constexpr const char* kColorKeys[] = {"c_transuploadcolor", "c_transdowncolor", "c_transerrorcolor",
                                      "c_transprogresscolor"};

}  // namespace

// Builds an IntKey from a settings field name. It names settings_, so it works only inside
// Tfrmoption members.
#define MIRVANEL_INT_KEY(field) \
  IntKey { IntGetter(settings_.field), IntSetter(settings_.field) }

Tfrmoption::Tfrmoption(TSimpleConfig& settings, TPluginManager& plugins, QWidget* parent)
    : QDialog(parent), settings_(settings), plugins_(plugins) {
  setObjectName("frmoption");
  setWindowTitle(QStringLiteral("프로그램 설정"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  // The dialog's size follows the layout's size hint, which is why the tab widget's height is
  // fixed to its tallest page.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  pageControl1_ = new QTabWidget(this);
  pageControl1_->setObjectName("PageControl1");
  pageControl1_->setDocumentMode(true);
  // The order of the tabs matters: PageControl1Change treats index 5 as the plug-in page.
  pageControl1_->addTab(BasicPage(), QStringLiteral("기본 설정"));
  pageControl1_->addTab(TransferPage(), QStringLiteral("파일전송,업로드"));
  pageControl1_->addTab(TransferListPage(), QStringLiteral("전송리스트"));
  pageControl1_->addTab(PreviewPage(), QStringLiteral("파일 바로보기"));
  pageControl1_->addTab(SeedServerPage(), QStringLiteral("알맹이,알맹이 서버"));
  pageControl1_->addTab(PluginPage(), QStringLiteral("플러그인"));
  pageControl1_->setCurrentIndex(0);
  // At this point the plug-in page has no rows yet, so its height comes from the list's minimum
  // size.
  KeepTallestPageHeight(pageControl1_);
  // Connected only after KeepTallestPageHeight has switched through every tab. Connecting earlier
  // would fill the plug-in page while measuring.
  connect(pageControl1_, &QTabWidget::currentChanged, this, &Tfrmoption::PageControl1Change);
  layout->addWidget(pageControl1_);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  auto* panelLayout = new QVBoxLayout(panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  const DialogButtons buttons = AddDialogButtons(this, panelLayout, "Button1", "Button2");
  connect(buttons.ok, &QPushButton::clicked, this, &Tfrmoption::Button1Click);
  layout->addWidget(panel1);

  // Needs listView2_, which PreviewPage created above.
  FillPreferPreview();
}

void Tfrmoption::AddCheck(QBoxLayout* layout, std::atomic<bool>& field, const char* key, const char* label) {
  auto* box = new QCheckBox(QString::fromUtf8(label));
  box->setObjectName(key);
  box->setChecked(field.load());
  layout->addWidget(box);
  // The closure keeps the widget pointer and runs only on OK, while the dialog and its widgets
  // still exist.
  stores_.push_back([box, &field] { field.store(box->isChecked()); });
}

void Tfrmoption::AddSpin(QBoxLayout* layout, IntKey field, const char* key, const char* label, int min, int max,
                         const char* unit) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8(label)));
  auto* spin = new QSpinBox;
  spin->setObjectName(key);
  // The range must be set before the value; otherwise the value is clamped to QSpinBox's default
  // 0..99, so a port of 8080 would show as 99. A stored value outside min..max is clamped on load
  // and written back clamped on OK.
  spin->setRange(min, max);
  spin->setValue(field.get());
  row->addWidget(spin);
  if (unit) row->addWidget(new QLabel(QString::fromUtf8(unit)));
  row->addStretch();
  layout->addLayout(row);
  // Only the setter is copied into the closure; the getter is needed just once, on load.
  stores_.push_back([spin, set = field.set] { set(spin->value()); });
}

void Tfrmoption::AddList(QBoxLayout* layout, IntKey field, const char* key, const char* label,
                         std::initializer_list<const char*> entries) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8(label)));
  auto* list = new QComboBox;
  list->setObjectName(key);
  for (const char* entry : entries) list->addItem(QString::fromUtf8(entry));
  // A stored value with no entry leaves no selection. For example, a value of 3 with three entries
  // gives index -1.
  list->setCurrentIndex(field.get() >= 0 && field.get() < list->count() ? field.get() : -1);
  row->addWidget(list);
  row->addStretch();
  layout->addLayout(row);
  // A stored value the list has no entry for stays as it is.
  stores_.push_back([list, set = field.set] {
    if (list->currentIndex() >= 0) set(list->currentIndex());
  });
}

void Tfrmoption::AddText(QBoxLayout* layout, SettingText& field, const char* key, const char* label) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(QString::fromUtf8(label));
  caption->setMinimumWidth(80);
  row->addWidget(caption);
  auto* edit = new QLineEdit(QString::fromStdString(field.get()));
  edit->setObjectName(key);
  row->addWidget(edit, 1);
  layout->addLayout(row);
  // The text is written back as UTF-8 through toStdString.
  stores_.push_back([edit, &field] { field.set(edit->text().toStdString()); });
}

void Tfrmoption::AddColor(QBoxLayout* layout, std::atomic<std::int32_t>& field, const char* key, const char* label) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(QString::fromUtf8(label));
  caption->setMinimumWidth(60);
  row->addWidget(caption);
  auto* picker = new ColorPicker;
  picker->setObjectName(key);
  // The picker takes the stored 32-bit colour as it is and hands it back through Value on OK.
  picker->SetValue(field.load());
  row->addWidget(picker);
  row->addStretch();
  layout->addLayout(row);
  stores_.push_back([picker, &field] { field.store(picker->Value()); });
}

QWidget* Tfrmoption::BasicPage() {
  QVBoxLayout* l;
  // l is assigned by NewPage.
  QWidget* page = NewPage("TabSheet1", l);
  AddCheck(l, settings_.c_closeprompt, "c_closeprompt", "종료전 확인 하기");
  AddCheck(l, settings_.c_minimizetotray, "c_minimizetotray", "최소화하면 트레이로 이동");
  AddCheck(l, settings_.c_rename_fixdate, "c_rename_fixdate", "파일이름 변경시 파일시간 유지하기");
  AddCheck(l, settings_.c_backup_alert, "c_backup_alert", "백업 확인 메세지 보이기");
  AddCheck(l, settings_.c_backup_autodelete, "c_backup_autodelete", "백업파일 자동정리 삭제");
  AddCheck(l, settings_.c_dblclick_preview, "c_dblclick_preview", "더블클릭시 파일 바로보기");
  AddCheck(l, settings_.c_shellvisible, "c_shellvisible", "프로그램 시작시 내컴퓨터 탐색 폴더 보기");
  // The stored value is the entry's index in this list.
  AddList(l, MIRVANEL_INT_KEY(c_viewfilesize), "c_viewfilesize", "파일크기 표시 방법",
          {"전체크기 표시", "읽기 편한 크기로 표시(1G,1M..)", "양쪽 다 표시"});
  AddCheck(l, settings_.c_enablelog, "c_enablelog", "로그파일 생성하기(이 값은 현재 프로그램 실행에만 유효)");
  l->addStretch();
  return page;
}

QWidget* Tfrmoption::TransferPage() {
  QVBoxLayout* l;
  QWidget* page = NewPage("TabSheet2", l);
  // These retry counts and intervals are limited to the spin ranges, so a stored value of 0 would
  // be saved as 1.
  AddSpin(l, MIRVANEL_INT_KEY(c_upload_fragretry), "c_upload_fragretry", "분할 파일전송 실패시 재시도횟수", 1, 10);
  AddSpin(l, MIRVANEL_INT_KEY(c_upload_retrytime), "c_upload_retrytime", "재시도시 시간간격", 1, 30, "초");
  AddCheck(l, settings_.c_transtrayballoon, "c_transtrayballoon", "전송 완료시 트레이풍선으로 알림");
  AddCheck(l, settings_.c_enablesound, "c_enablesound", "전송후 사운드 사용하기");
  // The entries follow the same order as Tfrmexist's radio buttons, so an index means the same
  // method in both places.
  AddList(l, MIRVANEL_INT_KEY(c_download_existmethod), "c_download_existmethod", "파일존재시:",
          {"그냥 덮어쓰기", "적절한 이름을 변경", "취소하고 건너띄기", "이어서 받기"});
  AddCheck(l, settings_.c_download_existnoalert, "c_download_existnoalert",
           "다운로드 파일존재시 묻지 않고 같은 동작하기");
  // Both transfer limits are kept within 1..20.
  AddSpin(l, MIRVANEL_INT_KEY(c_throttledownload), "c_throttledownload", "다운로드 트래픽 제한", 1, 20, "M/초");
  AddSpin(l, MIRVANEL_INT_KEY(c_throttleupload), "c_throttleupload", "업로드 트래픽 제한", 1, 20, "M/초");
  AddCheck(l, settings_.c_checkfilelink, "c_checkfilelink", "파일링크 유효성 직접체크");
  AddCheck(l, settings_.c_previewcancel, "c_previewcancel", "미리보기시 분할파일주소 바로 확인 안되면 자동 취소");
  l->addStretch();
  return page;
}

QWidget* Tfrmoption::TransferListPage() {
  QVBoxLayout* l;
  QWidget* page = NewPage("TabSheet3", l);
  auto* group = new QGroupBox(QStringLiteral("파일전송 상태 배경색"));
  group->setObjectName("GroupBox1");
  auto* g = new QVBoxLayout(group);
  AddColor(g, settings_.c_transuploadcolor, "c_transuploadcolor", "업로드");
  AddColor(g, settings_.c_transdowncolor, "c_transdowncolor", "다운로드");
  AddColor(g, settings_.c_transerrorcolor, "c_transerrorcolor", "에러");
  AddColor(g, settings_.c_transprogresscolor, "c_transprogresscolor", "진행바");
  auto* button3 = new QPushButton(QStringLiteral("기본값"));
  button3->setObjectName("Button3");
  connect(button3, &QPushButton::clicked, this, &Tfrmoption::Button3Click);
  // The defaults button only changes the four pickers. The settings still change only through OK.
  g->addWidget(button3, 0, Qt::AlignLeft);
  l->addWidget(group);
  AddList(l, MIRVANEL_INT_KEY(c_transheaderstyle), "c_transheaderstyle", "헤더 스타일",
          {"평평한 버튼", "납작한 형태", "두꺼운 버튼", "XP스타일"});
  l->addStretch();
  return page;
}

QWidget* Tfrmoption::PreviewPage() {
  QVBoxLayout* l;
  QWidget* page = NewPage("TabSheet4", l);
  AddText(l, settings_.c_preview_image, "c_preview_image", "이미지계열");
  AddText(l, settings_.c_preview_music, "c_preview_music", "음악파일");
  AddText(l, settings_.c_preview_movie, "c_preview_movie", "동영상파일");
  l->addWidget(Note("지원되는 확장자를 편집합니다. ;(세미콜론)으로 구분해주세요."));
  l->addWidget(Note("음악,동영상은 확장자에 따라 미리 코덱설치가 필요할수 있으며 http를 통해 재생이 가능한 파일이어야 합니다."));
  l->addWidget(new QLabel(QStringLiteral("플러그인 바로보기 우선순위")));
  // Filled by FillPreferPreview, which the constructor calls.
  listView2_ = new QTreeWidget;
  listView2_->setObjectName("ListView2");
  listView2_->setRootIsDecorated(false);
  listView2_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView2_->setHeaderLabels({QStringLiteral("확장자"), QStringLiteral("플러그인 파일"), QStringLiteral("플러그인 이름")});
  listView2_->setColumnWidth(1, 150);
  listView2_->setColumnWidth(2, 150);
  listView2_->setMinimumHeight(120);
  popupMenu2_ = new QMenu(this);
  popupMenu2_->setObjectName("PopupMenu2");
  n3_ = popupMenu2_->addAction(QStringLiteral("삭제하기"));
  n3_->setObjectName("N3");
  n3_->setShortcut(QKeySequence(Qt::Key_Delete));
  // The action is added to the list view with WidgetShortcut, so Delete works only while
  // listView2_ has focus. The same action also appears in the popup menu.
  n3_->setShortcutContext(Qt::WidgetShortcut);
  listView2_->addAction(n3_);
  connect(n3_, &QAction::triggered, this, &Tfrmoption::N3Click);
  listView2_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView2_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popupMenu2_->popup(listView2_->viewport()->mapToGlobal(at)); });
  l->addWidget(listView2_, 1);
  return page;
}

QWidget* Tfrmoption::SeedServerPage() {
  QVBoxLayout* l;
  QWidget* page = NewPage("TabSheet5", l);
  AddCheck(l, settings_.c_serverautostart, "c_serverautostart", "프로그램 시작시 자동시작");
  // The cache timeout is kept within 6..100 hours.
  AddSpin(l, MIRVANEL_INT_KEY(c_servercachetime), "c_servercachetime", "캐쉬타임아웃", 6, 100, "시간");
  AddCheck(l, settings_.c_autoseedinfo, "c_autoseedinfo", "알맹이 파일 읽은후 정보창 자동 보기");
  AddCheck(l, settings_.c_servercacheenable, "c_servercacheenable",
           "캐쉬기능 사용 (이 기능은 클라이언트에서 HTTP 캐쉬를 지원해야 합니다.)");
  AddCheck(l, settings_.c_serverenableuserport, "c_serverenableuserport", "사용자 지정 포트 사용");
  // A port outside 1..65535 cannot be listened on.
  AddSpin(l, MIRVANEL_INT_KEY(c_serveruserport), "c_serveruserport", "사용자지정 포트", 1, 65535);
  l->addWidget(Note("변경시 서버정지후 재시작이 필요합니다."));
  l->addStretch();
  return page;
}

void Tfrmoption::Button3Click() {
  for (std::size_t i = 0; i < std::size(kColorKeys); ++i)
    if (auto* picker = findChild<ColorPicker*>(kColorKeys[i])) picker->SetValue(kDefaultColors[i]);
}

void Tfrmoption::PageControl1Change(int index) {
  // Index 5 is the plug-in tab. The flag makes FillPluginPage run only once per dialog.
  if (index == 5 && !pluginPageFilled_) {
    pluginPageFilled_ = true;
    FillPluginPage();
  }
}

void Tfrmoption::Button1Click() {
  // Part addresses found one way must not be reused by the other.
  auto* checkFileLink = findChild<QCheckBox*>("c_checkfilelink");
  // This must run before the stores. Afterwards the setting would already equal the box, and the
  // change would go unnoticed.
  if (checkFileLink && checkFileLink->isChecked() != settings_.c_checkfilelink.load()) EmptySeedCache();
  // The stores run in the order the controls were created.
  for (const auto& store : stores_) store();
  // If the page was never shown, pluginRows_ is empty, and saving would clear every switched-off
  // entry.
  if (pluginPageFilled_) SavePluginChoices();
  accept();
}

}  // namespace mirvanel
