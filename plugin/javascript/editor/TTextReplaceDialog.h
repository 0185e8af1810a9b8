#pragma once

#include "TTextSearchDialog.h"

// "단어 바꾸기": the search dialog with the replacement text and its history.
class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT
public:
  explicit TTextReplaceDialog(QWidget* parent = nullptr);

  QString ReplaceText() const;
  void SetReplaceText(const QString& text);
  // At most 10 entries, most recent first.
  QStringList ReplaceTextHistory() const;
  void SetReplaceTextHistory(const QStringList& history);

protected:
  void CommitHistories() override;

private:
  QLabel* lblReplaceText_ = nullptr;
  QComboBox* cbReplaceText_ = nullptr;
};
