/*
 * Edits the blog's storage post for the logged-in account: its ID on the first page and the notice
 * kept in it on the second. Every network step (create, delete, load, save) runs through RunCall
 * on call_'s worker thread. The worker writes its outcome into callOk_, callId_ or callBody_, and
 * the end step reads them on the dialog's thread. While a call runs, SetBusy disables the buttons
 * and the tab bar, and reject and closeEvent refuse to close, so the end step still finds the
 * dialog. Saving a notice chains two calls: a load, then a save of the loaded body with the notice
 * replaced.
 */
#include "client/login/Tfrmplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/widgets/InputQueryEx.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tintf_place.h"
#include "engine/Ttistory.h"

namespace mirvanel {
namespace {

// Shown as the first page's fixed help text, one entry per line.
constexpr const char* kExplanation[] = {
    "블로그 내부 저장소는 프로그램에 관련된 정보를 포스트 형식으로 ",
    "저장하였다가 필요시 가져오는 기능입니다.",
    "새로운 저장소를 만들면 ID값이 생성되는데 이 ID값을 프로그램에 설정해야 합니다.",
    "다른 곳에서 같은 블로그아이디로 프로그램을 사용한다면 같은 ID값을 지정해야 ",
    "블로그에 저장된 데이터를 똑같이 사용할 수 있습니다.",
    "예를 들어 업로드사용 여부, 알림 공지 등의 데이터를 저장합니다.",
};

// The notice page could not be read, so the memo may not hold the notice.
constexpr const char* kOverwriteText =
    "블로그 내부 저장소의 공지를 불러오지 못했었습니다.\r\n저장되어 있는 공지를 이 내용으로 바꾸시겠습니까?";

// The default prompt, used when no IdAsker is installed.
bool AskIdDefault(QWidget* parent, QString& value) {
  return InputQueryEx("ID값", "새로운 ID값을 입력해주세요.", value, parent);
}

// Built on first use and empty until SetIdAsker installs an asker. Setting an empty one brings
// back the default prompt.
Tfrmplace::IdAsker& CurrentAsker() {
  static Tfrmplace::IdAsker asker;
  return asker;
}

QString Error(const std::string& text) { return QString("에러: %1").arg(QString::fromStdString(text)); }

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

void Tfrmplace::SetIdAsker(IdAsker asker) { CurrentAsker() = std::move(asker); }

QString Tfrmplace::NoticeToMemo(const QString& stored) {
  QString text = stored;
  // Only the lowercase "<br>" is turned back into a line break.
  text.replace("<br>", "\n");
  return text;
}

QString Tfrmplace::MemoToNotice(const QString& memo) {
  QString text = memo;
  // CR LF is folded first, so it becomes a single "<br>" instead of a stray CR before one.
  // "a\r\nb" and "a\nb" both give "a<br>b", which NoticeToMemo turns back into "a\nb".
  text.replace("\r\n", "\n");
  text.replace("\n", "<br>");
  return text;
}

Tfrmplace::Tfrmplace(Ttistory& account, QWidget* parent) : QDialog(parent), account_(account), call_(this) {
  setObjectName("frmplace");
  setWindowTitle("블로그 내부 저장소");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setDocumentMode(true);
  PageControl1->tabBar()->setCursor(Qt::PointingHandCursor);

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  auto* Label1 = new QLabel("ID 값", TabSheet1);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(TabSheet1);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  // The ID is never typed here; BitBtn3Click, BitBtn4Click and BitBtn6Click are the only code that
  // changes it.
  Edit1->setEnabled(false);
  Label2 = new QLabel(TabSheet1);
  Label2->setObjectName("Label2");
  BitBtn3 = Button("BitBtn3", "새 저장소 만들기", TabSheet1);
  BitBtn4 = Button("BitBtn4", "ID값 입력", TabSheet1);
  BitBtn6 = Button("BitBtn6", "이 저장소 삭제", TabSheet1);
  Button1 = Button("Button1", "ID값 클립보드로 복사", TabSheet1);
  auto* Memo2 = new QPlainTextEdit(TabSheet1);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Memo2->setFrameShape(QFrame::NoFrame);
  QStringList lines;
  for (const char* line : kExplanation) lines << QString::fromUtf8(line);
  Memo2->setPlainText(lines.join("\n"));
  Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    const QFontMetrics fm(Memo2->font());
    int width = 0;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    // Sized to show every line without scroll bars: the widest line plus a margin, and one line
    // spacing more than the six lines, plus padding.
    Memo2->setFixedSize(width + 24, fm.lineSpacing() * (lines.size() + 1) + 8);
  }

  auto* idRow = new QHBoxLayout;
  idRow->addWidget(Label1);
  idRow->addWidget(Edit1, 1);
  auto* buttonGrid = new QHBoxLayout;
  buttonGrid->addWidget(BitBtn3);
  buttonGrid->addWidget(BitBtn4);
  buttonGrid->addWidget(BitBtn6);
  buttonGrid->addWidget(Button1);
  auto* page1 = new QVBoxLayout(TabSheet1);
  page1->addLayout(idRow);
  page1->addWidget(Label2);
  page1->addLayout(buttonGrid);
  page1->addWidget(Memo2);

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  Memo1 = new QPlainTextEdit(TabSheet2);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* Panel1 = new QWidget(TabSheet2);
  Panel1->setObjectName("Panel1");
  BitBtn5 = Button("BitBtn5", "저장소에 저장", Panel1);
  CheckBox1 = new QCheckBox("로그인시 공지보기", Panel1);
  CheckBox1->setObjectName("CheckBox1");
  auto* panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(BitBtn5);
  panel->addWidget(CheckBox1);
  panel->addStretch();
  auto* page2 = new QVBoxLayout(TabSheet2);
  page2->addWidget(Memo1, 1);
  page2->addWidget(Panel1);

  PageControl1->addTab(TabSheet1, "저장소 설정");
  PageControl1->addTab(TabSheet2, "공지");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  const DialogButtons buttons = AddDialogButtons(this, layout, "BitBtn1", "BitBtn2");
  BitBtn1 = buttons.ok;
  BitBtn2 = buttons.cancel;
  BitBtn2->setText("닫기");
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(BitBtn1, &QPushButton::clicked, this, &Tfrmplace::BitBtn1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &Tfrmplace::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &Tfrmplace::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &Tfrmplace::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &Tfrmplace::BitBtn6Click);
  connect(Button1, &QPushButton::clicked, this, &Tfrmplace::Button1Click);

  // FormCreate
  PageControl1->setCurrentIndex(0);
  const TtistoryAccount a = account_.Account();
  // place_ is built from the current account and the catalogue's ids, and the ID it holds fills
  // Edit1.
  place_ = std::make_unique<Tintf_place>(TtransAccount::From(a), Tintf_place::CatalogueIds(account_));
  Edit1->setText(QString::fromStdString(place_->GetPlaceId()));
  Label2->setText(QString("블로그:%1\n아이디:%2").arg(QString::fromStdString(a.apiurl), QString::fromStdString(a.userid)));
  CheckBox1->setChecked(TSimpleConfig::Instance().c_showplacenotice);
  // Connected last, so building the tabs and selecting the first page do not trigger a notice
  // load.
  connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrmplace::PageControl1Change);
}

Tfrmplace::~Tfrmplace() {
  // Aborting lets the running call return quickly, so the join when call_ is destroyed does not
  // wait out a full request.
  if (call_.Running()) place_->Abort();
}

void Tfrmplace::SetNoticeMode(const QString& notice) {
  noticeVisited_ = true;  // what the login read is shown; nothing to load
  Memo1->setPlainText(NoticeToMemo(notice));
  Memo1->setReadOnly(true);
  BitBtn5->hide();
  // currentChanged fires for the switch below and returns at once, because noticeVisited_ is
  // already set.
  PageControl1->setTabVisible(0, false);
  PageControl1->setCurrentIndex(1);
}

void Tfrmplace::reject() {
  if (Busy()) return;  // the call's end comes first
  QDialog::reject();
}

void Tfrmplace::closeEvent(QCloseEvent* event) {
  // The title bar's close button follows the same rule.
  if (Busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

QString Tfrmplace::TrimmedId() const { return Edit1->text().trimmed(); }

void Tfrmplace::ShowFault() { MessageBoxes::Error(this, Error(place_->FaultString())); }

void Tfrmplace::SetBusy(bool busy) {
  // The tab bar is disabled as well, since a page change may start a notice load.
  for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(BitBtn3),
                     static_cast<QWidget*>(BitBtn4), static_cast<QWidget*>(BitBtn5), static_cast<QWidget*>(BitBtn6),
                     static_cast<QWidget*>(PageControl1->tabBar())})
    w->setEnabled(!busy);
  if (busy)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

// Callers run only while idle, because SetBusy leaves no control that could start a second call;
// Start would refuse one anyway.
void Tfrmplace::RunCall(std::function<void()> work, std::function<void()> done) {
  SetBusy(true);
  call_.Start(std::move(work), [this, done = std::move(done)] {
    // Idle is restored before done runs, so done may show boxes or chain another RunCall, which
    // sets busy again.
    SetBusy(false);
    done();
    emit callFinished();
  });
}

void Tfrmplace::BitBtn1Click() {
  // The notice setting is kept only on OK; closing leaves the configuration as it was.
  TSimpleConfig::Instance().c_showplacenotice = CheckBox1->isChecked();
  accept();
}

void Tfrmplace::BitBtn3Click() {
  if (!TrimmedId().isEmpty()) {
    MessageBoxes::Error(this, "이미 ID값이 있습니다. 기존의 값을 먼저 삭제하세요.");
    return;
  }
  // CreatePlace writes the new ID into callId_ on the worker; the end step reads it only when
  // callOk_ is true.
  RunCall([this] { callOk_ = place_->CreatePlace(callId_); },
          [this] {
            if (!callOk_) {
              ShowFault();
              return;
            }
            const QString id = QString::fromStdString(callId_);
            Edit1->setText(id);
            // The new ID is both shown and handed to place_, so later loads and saves use it.
            place_->SetPlaceId(callId_);
            MessageBoxes::Information(
                this, QString("새로운 \"%1\" ID값을 받았습니다.\r\n\r\n다른 프로그램에서 같은 저장소를 사용하고자 "
                              "한다면\r\n이 ID값을 똑같이 입력하세요.")
                          .arg(id));
          });
}

void Tfrmplace::BitBtn4Click() {
  // The question is asked only when an ID is already shown; answering No keeps that ID.
  if (!Edit1->text().isEmpty() &&
      !MessageBoxes::Question(this, "이미 ID값이 있습니다. 새로운 값을 수동으로 입력하시겠습니까?", DefaultAnswer::Yes))
    return;
  QString value;
  const IdAsker& asker = CurrentAsker();
  // An installed asker replaces the input box. False from either one means cancelled, and nothing
  // changes.
  if (!(asker ? asker(this, value) : AskIdDefault(this, value))) return;
  Edit1->setText(value);
  place_->SetPlaceId(value.toStdString());
  MessageBoxes::Information(this, "저장했습니다");
}

void Tfrmplace::BitBtn6Click() {
  const QString id = TrimmedId();
  if (id.isEmpty()) {
    MessageBoxes::Error(this, "ID값이 없습니다.");
    return;
  }
  if (!MessageBoxes::Question(this, "저장소를 정말 삭제하시겠습니까?", DefaultAnswer::Yes)) return;
  // The ID is copied into the worker's lambda as a std::string, so the worker never reads Edit1
  // off the dialog's thread.
  RunCall([this, id = id.toStdString()] { callOk_ = place_->DeletePlace(id); },
          [this] {
            if (!callOk_) {
              ShowFault();
              return;
            }
            Edit1->clear();
            // place_ forgets the deleted ID, as the field does.
            place_->SetPlaceId("");
            MessageBoxes::Information(this, "삭제 했습니다.");
          });
}

void Tfrmplace::Button1Click() { QGuiApplication::clipboard()->setText(Edit1->text()); }

void Tfrmplace::PageControl1Change(int index) {
  // The notice is loaded once, on the first visit to the notice page. noticeVisited_ is set before
  // any check, so a missing ID or a failed load is not retried.
  if (index != PageControl1->indexOf(TabSheet2) || noticeVisited_) return;
  noticeVisited_ = true;
  const QString id = TrimmedId();
  if (id.isEmpty()) return;  // no storage post: nothing to load
  RunCall([this, id = id.toStdString()] { callOk_ = place_->LoadPlace(id, callBody_); },
          [this] {
            if (!callOk_) return;  // silently; the memo stays as it is
            // Marks the memo as holding the stored notice, so BitBtn5Click later saves without
            // asking.
            noticeKnown_ = true;
            Memo1->setPlainText(NoticeToMemo(QString::fromStdString(Tintf_place::GetValue(callBody_, kNoticeName))));
          });
}

void Tfrmplace::BitBtn5Click() {
  if (!MessageBoxes::Question(this, "저장하시겠습니까?", DefaultAnswer::Yes)) return;
  const QString id = TrimmedId();
  if (id.isEmpty()) {
    MessageBoxes::Error(this, "ID값이 없습니다.");
    return;
  }
  const std::string notice = MemoToNotice(Memo1->toPlainText()).toStdString();
  // A notice holding its own tags would cut the storage post apart: refused
  // before anything is sent.
  std::string probe;
  // probe starts empty, since only the check on the notice matters here; the filled string is
  // thrown away.
  if (!place_->SetValue(probe, kNoticeName, notice)) {
    ShowFault();
    return;
  }
  // The post is loaded again right before saving, so every other value in it is kept and only the
  // notice is replaced.
  RunCall([this, id = id.toStdString()] { callOk_ = place_->LoadPlace(id, callBody_); },
          [this, notice, id = id.toStdString()] {
            if (!callOk_) {
              ShowFault();
              return;
            }
            const std::string stored = Tintf_place::GetValue(callBody_, kNoticeName);
            // Asked, with No as the default, only when the notice was never loaded, the stored
            // notice is non-empty and it differs from the new one. For example, an empty stored
            // notice is overwritten without asking.
            if (!noticeKnown_ && !stored.empty() && stored != notice &&
                !MessageBoxes::Question(this, kOverwriteText, DefaultAnswer::No))
              return;
            // A copy, so callBody_ keeps what was loaded until the next call writes it.
            std::string body = callBody_;
            if (!place_->SetValue(body, kNoticeName, notice)) {
              ShowFault();
              return;
            }
            // Chained from the end step: call_ has already marked itself idle and SetBusy(false)
            // has run, so this second call starts normally.
            RunCall([this, id, body] { callOk_ = place_->SavePlace(id, body); },
                    [this] {
                      if (!callOk_) {
                        ShowFault();
                        return;
                      }
                      // From now on the stored notice is this one, so later saves do not ask.
                      noticeKnown_ = true;
                      MessageBoxes::Information(this, "저장했습니다");
                    });
          });
}

}  // namespace mirvanel
