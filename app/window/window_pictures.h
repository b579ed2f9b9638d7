#pragma once

#include <QPixmap>
#include <QString>

namespace zarvel::app {

// A picture of the windows, compiled into the program ("frame.jpg", "splash.jpg", ...).
// A missing one is a failure. On a screen of high density the picture drawn at twice the size
// ("frame@2x.jpg") is taken where there is one, with its density set, so that it keeps the
// size of the plain one and stays sharp.
QPixmap windowPicture(const QString& name, qreal density);
// At the density of the program's densest screen.
QPixmap windowPicture(const QString& name);

}  // namespace zarvel::app
