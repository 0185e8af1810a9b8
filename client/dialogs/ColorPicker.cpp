/*
 * A push button whose icon is a 48x14 swatch of a colour held in the settings' BGR form. SetValue
 * stores the value and repaints the swatch, and a click opens the colour dialog.
 */
#include "client/dialogs/ColorPicker.h"

#include <QColorDialog>
#include <QPixmap>

#include "client/transfer/BgrColor.h"

namespace mirvanel {

ColorPicker::ColorPicker(QWidget* parent) : QPushButton(parent) {
  setIconSize(QSize(48, 14));
  connect(this, &QPushButton::clicked, this, &ColorPicker::Pick);
  // Draws the initial swatch for the value 0.
  SetValue(0);
}

void ColorPicker::SetValue(std::int32_t value) {
  value_ = value;
  QPixmap swatch(iconSize());
  swatch.fill(BgrColor(value));
  setIcon(QIcon(swatch));
}

void ColorPicker::Pick() {
  // Non-native, so the standard and custom colours look the same everywhere.
  const QColor picked =
      QColorDialog::getColor(BgrColor(value_), this, QString(), QColorDialog::DontUseNativeDialog);
  // A cancelled dialog returns an invalid colour, so the value is kept.
  if (picked.isValid()) SetValue(BgrValue(picked));
}

}  // namespace mirvanel
