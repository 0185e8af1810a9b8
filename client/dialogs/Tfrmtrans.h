// The progress window of the one long single job (delete, move, catalogue
// rebuild, seed writing): two status lines, a bar and a coloured log. Made
// once and reused; the main window writes the lines and the bar.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace mirvanel {

class Ttransbase;

class Tfrmtrans : public QDialog {
  Q_OBJECT
public:
  // The log keeps this many of the newest lines.
  static constexpr int kMaxLines = 1000;

  explicit Tfrmtrans(QWidget* mainWindow = nullptr);

  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  QPushButton* Button1() const { return button1_; }
  QTextEdit* Log() const { return memo1_; }

  // The job the dialog stands for (not owned); null when none.
  void SetJob(Ttransbase* job) { job_ = job; }
  bool JobRunning() const;
  // What closes the dialog once no job runs (the main window's hide).
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

  void Clear();
  // kind: 0 black, 1 green, 2 blue.
  void AddLine(int kind, const QString& text);
  std::int32_t Position() const { return position_; }

  void Button1Click();
  // Esc and the title bar's close.
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QWidget* mainWindow_;
  QLabel* label2_;
  QLabel* label1_;
  QProgressBar* progressBar1_;
  QPushButton* button1_;
  QTextEdit* memo1_;
  Ttransbase* job_ = nullptr;
  std::function<void()> onClose_;
  std::int32_t position_ = 0;
};

}  // namespace mirvanel
