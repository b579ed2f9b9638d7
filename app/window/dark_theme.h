#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>

namespace zarvel::app {

// The reader in dark colours: the window's controls, its frame and buttons, and the pages.

// The palette of the window's controls.
QPalette darkPalette();

// A picture of the frame or of a button in dark: each pixel's lightness turned over, its hue
// and saturation kept, so that the light panels go dark and the blue discs stay blue.
QPixmap darkPicture(const QPixmap& light);

// The style put beside the page (the page's bytes stay as they are): the page turned over
// and its hues turned back, pictures and the collection's own colours with it.
QString darkPageStyle();

// What that style makes of a colour of the page, as the browser computes it.
QColor darkPageColour(const QColor& light);

// The contrast of two colours, from 1 to 21 (WCAG 2).
double contrastRatio(const QColor& a, const QColor& b);

// Whether the desktop prefers dark colours: the freedesktop portal's color-scheme, read over
// the session bus; false where there is no portal or no bus.
bool desktopPrefersDark();

}  // namespace zarvel::app
