#include "app/window/window_pictures.h"

#include "app/core/failure.h"

// Outside any namespace, as the resource initialiser must be.
static void initWindowPictures() {
    Q_INIT_RESOURCE(window_pictures);
}

namespace zarvel::app {

QPixmap windowPicture(const QString& name) {
    static const bool ready = (initWindowPictures(), true);
    (void)ready;
    QPixmap picture(QStringLiteral(":/window/") + name);
    if (picture.isNull()) throw Failure("The window picture " + name.toStdString() + " is missing");
    return picture;
}

}  // namespace zarvel::app
