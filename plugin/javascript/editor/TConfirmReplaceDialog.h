#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

// "바꾸기 확인": asked for each match while replacing, placed beside the match.
class TConfirmReplaceDialog : public QDialog {
  Q_OBJECT
public:
  // Replace is 1 so that closing the window (0) never reads as an answer.
  enum Answer { Replace = 1, Skip, ReplaceAll, Cancel };

  explicit TConfirmReplaceDialog(QWidget* parent = nullptr);

  // editorRect: the editor's area on screen; x: left of the match; y1/y2: top and
  // bottom of its line, all in screen coordinates.
  void PrepareShow(const QRect& editorRect, int x, int y1, int y2, const QString& searchText);
  // Where PrepareShow put the dialog.
  QRect Placement() const { return placement_; }
  QString Question() const;

  Answer Ask();

  using Hook = std::function<Answer(TConfirmReplaceDialog&)>;
  static void SetTestHook(Hook hook);

private:
  static Hook& TestHook();
  QLabel* lblConfirmation_ = nullptr;
  QRect placement_;
};
