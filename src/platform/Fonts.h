#pragma once

#include <QFont>

// The game was laid out for Windows fonts that Linux does not have. Each
// stand-in keeps the designed pixel height and uses an installed sans font
// with Cyrillic whose widths are close enough that every text fits its box.
namespace vornal::platform::fonts {

// "MS Sans Serif" at the given character height in pixels.
QFont msSansSerif(int pixelHeight);
// "@Arial Unicode MS" at the given character height in pixels.
QFont arialUnicode(int pixelHeight);
// "Segoe UI" at the given size in points (at 96 dpi).
QFont segoeUi(int pointSize);

} // namespace vornal::platform::fonts
