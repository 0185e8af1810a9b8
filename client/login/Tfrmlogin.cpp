/*
 * Builds the login dialog and drives one login job at a time. FormCreate fills the address
 * drop-down from the catalogue's logins in the same order as logins_, so a combo index is also an
 * index into logins_. OK builds a TtistoryAccount from the fields and starts a Tloginthd. The
 * job's questions come back through target_ into HandleMessage, and its end comes back to
 * LoginDone on this thread. While thread_ is set, Cancel, Esc and the close button only cancel;
 * the dialog leaves through accept or QDialog::reject once no job remains, or through StopThread
 * on destruction.
 */
#include "client/login/Tfrmlogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "client/dialogs/MessageBoxes.h"
#include "client/login/Tfrmloginsel.h"
#include "client/login/Tfrmplace.h"
#include "client/login/Tloginthd.h"
#include "client/widgets/DesktopOpener.h"
#include "common/WindowMessages.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {
namespace {

// SpinEdit1's range and SplitSize share these bounds, so the spin box cannot offer a size that
// SplitSize would replace.
constexpr int kMinSplit = 1, kMaxSplit = 20, kDefaultSplit = 6;
// While a cancelled login still runs, the abort is repeated: a request that
// was just being set up when the first one came would otherwise go on.
constexpr int kCancelRepeatMs = 200;

QLabel* Label(const char* name, const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

QString Tfrmlogin::WithScheme(const QString& address) {
  const QString lower = address.toLower();
  if (lower.startsWith("http://") || lower.startsWith("https://")) return address;
  return "http://" + address;
}

QString Tfrmlogin::LoginAddress(const QString& address) {
  QString text = WithScheme(address);
  if (text.endsWith('/')) text.chop(1);
  return text;
}

std::int32_t Tfrmlogin::SplitSize(int value) {
  return value < kMinSplit || value > kMaxSplit ? kDefaultSplit : value;
}

// With count 3, index 5 or -1 gives 2, the last entry. With count 0 the result is -1, which leaves
// the drop-down empty, and ComboBox2Select ignores it.
int Tfrmlogin::ClampLoginIndex(int index, int count) { return index < 0 || index > count - 1 ? count - 1 : index; }

Tfrmlogin::Tfrmlogin(Ttistory& account, QWidget* parent) : QDialog(parent), account_(account) {
  setObjectName("frmlogin");
  setWindowTitle("로그인 하기");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* Label3 = Label("Label3",
                       "태터툴즈,티스토리 블로그에 로그인할수 있는 정보를 입력합니다. 자세한 사용방법은 아래 "
                       "버튼을 클릭하세요.",
                       this);
  Label3->setWordWrap(true);

  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setEditable(true);
  // Typed addresses are never added as items, which keeps the items one-to-one with logins_.
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  ComboBox2->setMinimumWidth(320);
  Edit3 = Edit("Edit3", this);
  Edit1 = Edit("Edit1", this);
  Edit2 = Edit("Edit2", this);
  Edit2->setEchoMode(QLineEdit::Password);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(kMinSplit, kMaxSplit);
  // Holds until FormCreate's ComboBox2Select loads a saved login's split size; it stays 1 when the
  // catalogue has no logins.
  SpinEdit1->setValue(1);
  CheckBox1 = new QCheckBox("패스워드 기억하기", this);
  CheckBox1->setObjectName("CheckBox1");

  BitBtn1 = Button("BitBtn1", "확인", this);
  BitBtn1->setDefault(true);
  BitBtn2 = Button("BitBtn2", "취소", this);
  Button1 = Button("Button1", "저장된 이 항목 지우기", this);
  Button2 = Button("Button2", "새로입력", this);
  BitBtn3 = Button("BitBtn3", "사용방법", this);
  QFont bold = BitBtn3->font();
  bold.setBold(true);
  BitBtn3->setFont(bold);

  auto* intro = new QHBoxLayout;
  intro->addWidget(Image1, 0, Qt::AlignTop);
  intro->addWidget(Label3, 1);
  auto* grid = new QGridLayout;
  grid->addWidget(Label("Label4", "태터툴즈 BlogAPI URL", this), 0, 0);
  grid->addWidget(ComboBox2, 0, 1, 1, 2);
  grid->addWidget(Label("Label5", "태터툴즈 Login URL", this), 1, 0);
  grid->addWidget(Edit3, 1, 1, 1, 2);
  grid->addWidget(Label("Label1", "로그인아이디", this), 2, 0);
  grid->addWidget(Edit1, 2, 1, 1, 2);
  grid->addWidget(Label("Label2", "패스워드", this), 3, 0);
  grid->addWidget(Edit2, 3, 1, 1, 2);
  grid->addWidget(Label("Label6", "업로드 파일 최대 분할크기", this), 4, 0);
  grid->addWidget(SpinEdit1, 4, 1);
  grid->addWidget(Label("Label7", "M(mega, 1024*1024 byte)", this), 4, 2);
  grid->addWidget(CheckBox1, 5, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  auto* entries = new QHBoxLayout;
  entries->addWidget(Button2);
  entries->addWidget(Button1);
  entries->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn3);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(intro);
  layout->addLayout(grid);
  layout->addLayout(entries);
  layout->addLayout(buttons);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Runs only between BitBtn2Click starting it and LoginDone or StopThread stopping it; each tick
  // cancels the job again.
  cancelTimer_ = new QTimer(this);
  cancelTimer_->setInterval(kCancelRepeatMs);
  connect(cancelTimer_, &QTimer::timeout, this, [this] {
    if (thread_) thread_->Cancel();
  });

  connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, &Tfrmlogin::ComboBox2Select);
  // textEdited comes only from user typing, not from setEditText or item selection. A typed
  // address therefore detaches the fields from the saved row: Button1Click then does nothing, and
  // OK stores -1 as the last login.
  connect(ComboBox2->lineEdit(), &QLineEdit::textEdited, this, [this] { selected_ = -1; });
  connect(Button1, &QPushButton::clicked, this, &Tfrmlogin::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tfrmlogin::Button2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &Tfrmlogin::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &Tfrmlogin::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &Tfrmlogin::BitBtn3Click);

  // The job's messages reach HandleMessage through this target, on the dialog's thread.
  target_ = QtMessageTarget::create(
      [this](unsigned message, WParam wParam, LParam lParam) { return HandleMessage(message, wParam, lParam); });
  // Runs after every widget and target_ exist, since it fills the widgets.
  FormCreate();
}

Tfrmlogin::~Tfrmlogin() { StopThread(); }

void Tfrmlogin::StopThread() {
  // A job waiting on a question is let go first, so the join cannot wait on us.
  target_->close();
  // Without a job, closing the target is all there is to do.
  if (!thread_) return;
  thread_->Cancel();
  thread_.reset();
  cancelTimer_->stop();
}

void Tfrmlogin::Shutdown() {
  if (handling_ > 0) {
    // The job waits for the question shown further down this stack: it
    // cannot be joined here. Let it go, close the question, and close once
    // the job has ended.
    closeWhenIdle_ = true;
    target_->close();
    if (thread_) thread_->Cancel();
    // Rejecting each visible child dialog ends its nested exec loop, so HandleMessage can return
    // and handling_ falls back to zero. LoginDone then sees closeWhenIdle_ and closes the dialog.
    for (QDialog* child : findChildren<QDialog*>())
      if (child->isVisible()) child->reject();
    return;
  }
  // No message is being answered, so the job can be stopped at once. QDialog::reject is called
  // directly because this class's reject would only cancel.
  StopThread();
  QDialog::reject();
}

void Tfrmlogin::FormCreate() {
  // logins_ and ComboBox2 are filled in the same order, and Button1Click removes from both at the
  // same index, so the two stay aligned.
  account_.LoadLogins(logins_);
  for (const Tloginrec& r : logins_) ComboBox2->addItem(QString::fromStdString(r.apiurl));
  TSimpleConfig& config = TSimpleConfig::Instance();
  // A remembered index beyond the list, e.g. 7 with 3 logins, falls to the last login and is
  // written back to the configuration.
  const int index = ClampLoginIndex(config.c_lastloginid, static_cast<int>(logins_.size()));
  config.c_lastloginid = index;
  ComboBox2->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so the fields are loaded by calling the handler
  // directly.
  ComboBox2Select(index);
  CheckBox1->setChecked(config.savepassword);
}

void Tfrmlogin::ComboBox2Select(int index) {
  // -1 comes from an empty catalogue or a cleared selection; nothing is loaded then.
  if (index < 0 || index >= static_cast<int>(logins_.size())) return;
  selected_ = index;
  const Tloginrec& r = logins_[static_cast<size_t>(index)];
  Edit1->setText(QString::fromStdString(r.userid));
  Edit2->setText(QString::fromStdString(r.password));
  Edit3->setText(QString::fromStdString(r.loginurl));
  SpinEdit1->setValue(r.splitsize);
}

void Tfrmlogin::Button2Click() {
  Edit1->clear();
  Edit2->clear();
  Edit3->clear();
  selected_ = -1;
  ComboBox2->setCurrentIndex(-1);
  ComboBox2->setEditText("");
}

void Tfrmlogin::Button1Click() {
  // Only a saved login can be deleted; -1 means the fields hold a new or typed entry.
  if (selected_ < 0) return;
  if (!MessageBoxes::Question(this, "삭제하시겠습니까?", DefaultAnswer::Yes)) return;
  // A non-zero result means the catalogue refused because files are still stored under this login.
  // The row then stays in both lists.
  if (account_.DeleteLogin(logins_[static_cast<size_t>(selected_)].ID) != 0) {
    MessageBoxes::Error(this,
                      "해당로그인 정보로 저장되어 있는 파일목록이 있어 삭제할 수 없습니다.\r\n파일을 모두 "
                      "삭제후에 로그인정보 삭제가 가능합니다.");
    return;
  }
  logins_.erase(logins_.begin() + selected_);
  ComboBox2->removeItem(selected_);
  // Clears the fields and resets selected_ to -1, since the old index may now name the next login.
  Button2Click();
  MessageBoxes::Information(this, "삭제 하였습니다.");
}

void Tfrmlogin::BitBtn3Click() { DesktopOpener::Open(this, QString::fromUtf8(kUsageUrl)); }

void Tfrmlogin::BitBtn1Click() {
  // One login job at a time. The button is also disabled while a job runs.
  if (thread_) return;
  if (ComboBox2->currentText().isEmpty() || Edit1->text().isEmpty() || Edit2->text().isEmpty() ||
      Edit3->text().isEmpty()) {
    MessageBoxes::Error(this, "로그인 정보를 입력해 주십시요.");
    return;
  }
  TSimpleConfig& config = TSimpleConfig::Instance();
  config.savepassword = CheckBox1->isChecked();

  TtistoryAccount login;
  // The address is trimmed before the scheme is added; the id and password are taken exactly as
  // typed.
  login.apiurl = WithScheme(ComboBox2->currentText().trimmed()).toStdString();
  login.loginurl = LoginAddress(Edit3->text().trimmed()).toStdString();
  login.userid = Edit1->text().toStdString();
  login.password = Edit2->text().toStdString();
  login.splitsize = SplitSize(SpinEdit1->value());
  // ID 0 and the typed password are kept aside; LoginDone writes them to the catalogue only after
  // the blog accepts the login.
  trying_ = Tloginrec{0, login.apiurl, login.loginurl, login.userid, login.password, login.splitsize};
  // Written before the outcome is known, so even a failed attempt becomes the entry shown next
  // time. A value of -1 there falls to the last login through ClampLoginIndex.
  config.c_lastloginid = selected_;

  BitBtn1->setEnabled(false);
  BitBtn1->setText("로그인중..");
  emit loginStarted();

  // The catalogue and the account object change only when the blog accepted
  // the login: a typo neither adds a login row nor loses the current account.
  std::string placeId = account_.GetPlaceId(login.apiurl, login.userid);
  // The place id is looked up here, on the dialog's thread, and handed to the job together with
  // the notice setting.
  thread_ = std::make_unique<Tloginthd>(account_, std::move(login), std::move(placeId),
                                        config.c_showplacenotice, target_, this);
  // LoginDone is the job's end step; it runs on this thread and resets thread_.
  thread_->Start([this] { LoginDone(); });
}

void Tfrmlogin::BitBtn2Click() {
  // Without a job, Cancel closes at once. With one, the dialog stays open and LoginDone decides
  // what happens.
  if (!thread_) {
    QDialog::reject();
    return;
  }
  BitBtn1->setText("취소중..");
  thread_->Cancel();
  cancelTimer_->start();
}

void Tfrmlogin::reject() {
  // Esc and the title bar's close button: a running login is cancelled and
  // the dialog stays until the job has ended.
  BitBtn2Click();
}

void Tfrmlogin::LoginDone() {
  cancelTimer_->stop();
  // Every result is read before thread_ is reset, because resetting destroys the job and its
  // results.
  const bool cancelled = thread_->Cancelled();
  const std::string error = thread_->ResultText();
  TtistoryAccount login = thread_->Login();
  thread_.reset();

  // Success needs a blog id from the blog, no cancel and no pending Shutdown. A cancelled or
  // shut-down login is dropped even if it succeeded.
  if (!cancelled && !closeWhenIdle_ && !login.blogid.empty()) {
    try {
      // SetAccount comes first, then the login row is saved and matched. An ESqliteError from any
      // of these steps shows its text and leaves the dialog open for another try.
      account_.SetAccount(login);
      account_.SaveLogin(trying_);
      account_.FindOrAddLogin();
      accept();
      return;
    } catch (const ESqliteError& e) {
      MessageBoxes::Error(this, QString::fromUtf8(e.what()));
    }
  } else if (!cancelled && !error.empty()) {
    MessageBoxes::Error(this, QString::fromStdString(error));
  }
  BitBtn1->setEnabled(true);
  BitBtn1->setText("확인");
  // This is Shutdown's deferred close. QDialog::reject is called directly because this class's
  // reject would only cancel again.
  if (closeWhenIdle_) {
    QDialog::reject();
    return;
  }
  emit loginIdle();
}

LResult Tfrmlogin::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
  // handling_ counts answers in progress, nested ones included. Shutdown reads it to know that a
  // job waits on a box shown further down the stack. The Leave guard decrements it on every return
  // path.
  ++handling_;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{handling_};
  switch (message) {
    case kMsgChooseBlog:
      // wParam points at the job's list of blog addresses. The result is the chosen index, or the
      // list's size when nothing was chosen.
      return Tfrmloginsel::Choose(*reinterpret_cast<const std::vector<std::string>*>(wParam), this);
    case kMsgStorageNotice: {
      Tfrmplace notice(account_, this);
      // lParam points at the notice as a UTF-8 C string. The notice is shown read-only, and the
      // answer is always 0.
      notice.SetNoticeMode(QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
      notice.exec();
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace mirvanel
