// The seed information dialog as the seed editor uses it: entering the site
// and description of a seed being written, or showing those of a loaded one
// (the site then a link, opened only when it is a web address).
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirvanel::fennimo {

class DesktopSeam;

inline constexpr const char* kSeedInfoDefaultText =
    "이 알맹이파일은 미르바넬(mirvanel)를 이용하여 생성되었습니다.\r\n\r\n알맹이파일의 버젼은 2 입니다.\r\n\r\n"
    "알맹이파일안에는 파일이름,크기,주소외에 어떠한 블로그정보도 포함되지 않습니다.";

class Tfrmseedinfo final : public QDialog {
public:
  // editMode: information of a seed being written; else siteAddress and
  // description are shown.
  Tfrmseedinfo(QWidget* owner, bool editMode, DesktopSeam* desktop, const QString& siteAddress = {},
               const QString& description = {});

  QString Title() const;
  QString Description() const;
  void Label1Click();

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool editMode_;
  DesktopSeam* desktop_;
};

}  // namespace mirvanel::fennimo
