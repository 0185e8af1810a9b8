// Colours are stored as the settings file has always kept them: blue, green
// and red bytes from high to low ($00BBGGRR).
#pragma once

#include <cstdint>

#include <QColor>

namespace mirvanel {

QColor BgrColor(std::int32_t value);
// The stored form of a colour picked in a window.
std::int32_t BgrValue(const QColor& color);

}  // namespace mirvanel
