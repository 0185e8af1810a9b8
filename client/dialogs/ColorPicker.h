// A button that shows a colour and lets the user pick another in the colour
// dialog. The colour is kept in the settings' stored form ($00BBGGRR).
#pragma once

#include <cstdint>

#include <QPushButton>

namespace mirvanel {

class ColorPicker : public QPushButton {
  Q_OBJECT
public:
  explicit ColorPicker(QWidget* parent = nullptr);

  std::int32_t Value() const { return value_; }
  void SetValue(std::int32_t value);

private:
  void Pick();

  std::int32_t value_ = 0;
};

}  // namespace mirvanel
