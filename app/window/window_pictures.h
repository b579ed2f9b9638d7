#pragma once

#include <QPixmap>
#include <QString>

namespace zarvel::app {

// A picture of the windows, compiled into the program ("frame.jpg", "splash.jpg", ...).
// A missing one is a failure.
QPixmap windowPicture(const QString& name);

}  // namespace zarvel::app
