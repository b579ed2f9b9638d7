#pragma once

#include <QFont>
#include <QString>

namespace zarvel::app {

// The window's typeface: Tahoma where it is installed, else the first Persian font that the
// system has, else the system's own font.
QString persianFontFamily();

// That typeface at a character height in pixels.
QFont persianFont(int pixelHeight);

}  // namespace zarvel::app
