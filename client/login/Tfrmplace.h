// The account's storage place ("블로그 내부 저장소"): create, enter, copy or
// delete the storage post's id, and edit the notice kept in it. The login
// dialog shows the same window read-only for the notice. Every blog call runs
// on a worker while the window stays responsive.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>

#include "client/login/BackgroundCall.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace mirvanel {

class Tintf_place;
class Ttistory;

class Tfrmplace : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmplace(Ttistory& account, QWidget* parent = nullptr);
  // Aborts and joins a call still running.
  ~Tfrmplace() override;

  // Read-only notice (its "<br>" shown as line breaks), first page and save
  // button hidden; the notice switch and OK still work.
  void SetNoticeMode(const QString& notice);
  bool Busy() const { return call_.Running(); }

  // The one-line box of "ID값 입력"; true with value set on OK. Tests
  // answer it; null restores the real box.
  using IdAsker = std::function<bool(QWidget* parent, QString& value)>;
  static void SetIdAsker(IdAsker asker);

  // Notice line breaks as the storage post keeps them, and back.
  static QString NoticeToMemo(const QString& stored);
  static QString MemoToNotice(const QString& memo);

  static constexpr const char* kNoticeName = "notice";

signals:
  void callFinished();

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void Button1Click();
  void PageControl1Change(int index);

  void RunCall(std::function<void()> work, std::function<void()> done);
  void SetBusy(bool busy);
  void ShowFault();
  QString TrimmedId() const;

  Ttistory& account_;
  std::unique_ptr<Tintf_place> place_;
  bool noticeVisited_ = false;  // the notice page's one load was started
  bool noticeKnown_ = false;    // the memo holds what the post holds (or was saved)
  std::string callBody_;        // the worker's result of a load
  std::string callId_;          // the worker's result of a create
  bool callOk_ = false;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QLineEdit* Edit1;
  QLabel* Label2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtn6;
  QPushButton* Button1;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn5;
  QCheckBox* CheckBox1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  BackgroundCall call_;  // after place_: joined before the service goes
};

}  // namespace mirvanel
