// The options dialog: the kinds' extension lists and how each kind is shown.
// OK writes every value through the host; Cancel writes nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirvanel::fennimo {

struct FennimoContext;

class Tfrmoption final : public QDialog {
public:
  Tfrmoption(const FennimoContext& context, QWidget* owner);

private:
  void Save();
  void ChooseProgram();

  const FennimoContext& context_;
  QLineEdit* previewMusic_;
  QLineEdit* previewImage_;
  QLineEdit* previewMovie_;
  QCheckBox* useMusicDefault_;
  QCheckBox* useImageDefault_;
  QCheckBox* useMovieDefault_;
  QCheckBox* movieSaveDialog_;
  QComboBox* movieType_;
  QPushButton* chooseProgram_;
  QLabel* movieExecute_;
};

}  // namespace mirvanel::fennimo
