// The login dialog: the blog's addresses, the account, the split size, and a
// drop-down of the logins kept in the catalogue. OK runs the login job; the
// dialog closes with OK only once the blog named the blog to use, and only
// then are the account object and the catalogue's login row changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QDialog>
#include <QString>

#include "engine/Tloginrec.h"
#include "platform/MessageTarget.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace mirvanel {

class QtMessageTarget;
class Tloginthd;
class Ttistory;

class Tfrmlogin : public QDialog {
  Q_OBJECT
public:
  // The usage page "사용방법" opens in the desktop's browser.
  static constexpr const char* kUsageUrl = "https://mirvanel.github.io/tools/mirvanel?type=login";

  explicit Tfrmlogin(Ttistory& account, QWidget* parent = nullptr);
  // Closes the message target, cancels and joins a login still running.
  ~Tfrmlogin() override;

  bool LoggingIn() const { return thread_ != nullptr; }
  // The program closes at once (an update): stop the login without asking
  // anything and close with Cancel.
  void Shutdown();

  // The OK step's rules: "http://" put in front of an address without a
  // scheme; the admin address also loses one trailing "/"; a split size
  // outside 1..20 becomes 6; the remembered entry clamped to the list.
  static QString WithScheme(const QString& address);
  static QString LoginAddress(const QString& address);
  static std::int32_t SplitSize(int value);
  static int ClampLoginIndex(int index, int count);

signals:
  // A login was started: the main window forgets the previous account's view.
  void loginStarted();
  // The login job ended and the dialog went back to idle (failed or cancelled).
  void loginIdle();

protected:
  void reject() override;

private:
  void FormCreate();
  void ComboBox2Select(int index);
  void Button1Click();
  void Button2Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void LoginDone();
  LResult HandleMessage(unsigned message, WParam wParam, LParam lParam);
  void StopThread();

  Ttistory& account_;
  std::vector<Tloginrec> logins_;
  std::shared_ptr<QtMessageTarget> target_;
  std::unique_ptr<Tloginthd> thread_;
  int handling_ = 0;             // a message of the job is being answered
  bool closeWhenIdle_ = false;  // Shutdown came while answering one
  int selected_ = -1;  // the chosen saved login; -1 once the address is typed
  Tloginrec trying_;  // the login the job tries, written only when it succeeds
  QTimer* cancelTimer_;

  QComboBox* ComboBox2;
  QLineEdit* Edit3;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QSpinBox* SpinEdit1;
  QCheckBox* CheckBox1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* BitBtn3;
};

}  // namespace mirvanel
