#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "글자 찾기": search text with its history, options and direction.
class TTextSearchDialog : public QDialog {
  Q_OBJECT
public:
  explicit TTextSearchDialog(QWidget* parent = nullptr);

  bool SearchBackwards() const;
  void SetSearchBackwards(bool value);
  bool SearchCaseSensitive() const;
  void SetSearchCaseSensitive(bool value);
  bool SearchFromCursor() const;
  void SetSearchFromCursor(bool value);
  bool SearchInSelectionOnly() const;
  void SetSearchInSelectionOnly(bool value);
  bool SearchWholeWords() const;
  void SetSearchWholeWords(bool value);
  QString SearchText() const;
  void SetSearchText(const QString& text);
  // At most 10 entries, most recent first.
  QStringList SearchTextHistory() const;
  void SetSearchTextHistory(const QStringList& history);

  // Shows the dialog modally (or hands it to the test hook) and answers
  // QDialog::Accepted or Rejected; OK puts the texts on top of their histories.
  int Execute();

  // Tests answer the dialog here: fill it, return Accepted or Rejected.
  using Hook = std::function<int(TTextSearchDialog&)>;
  static void SetTestHook(Hook hook);

  void accept() override;

protected:
  // Moves the combo box's text to the top of its list.
  static void PushHistory(QComboBox* box);
  static QStringList History(const QComboBox* box);
  virtual void CommitHistories();

  QGridLayout* textLayout_ = nullptr;
  QLabel* lblSearchText_ = nullptr;
  QComboBox* cbSearchText_ = nullptr;
  QGroupBox* gbSearchOptions_ = nullptr;
  QCheckBox* cbSearchCaseSensitive_ = nullptr;
  QCheckBox* cbSearchWholeWords_ = nullptr;
  QCheckBox* cbSearchFromCursor_ = nullptr;
  QCheckBox* cbSearchSelectedOnly_ = nullptr;
  QGroupBox* rgSearchDirection_ = nullptr;
  QRadioButton* rbForward_ = nullptr;
  QRadioButton* rbBackward_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnCancel_ = nullptr;

private:
  static Hook& TestHook();
};
