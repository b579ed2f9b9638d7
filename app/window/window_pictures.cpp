#include "app/window/window_pictures.h"

#include <QGuiApplication>

#include "app/core/failure.h"

// Outside any namespace, as the resource initialiser must be.
static void initWindowPictures() {
    Q_INIT_RESOURCE(window_pictures);
}

namespace zarvel::app {

QPixmap windowPicture(const QString& name, qreal density) {
    static const bool ready = (initWindowPictures(), true);
    (void)ready;
    const QString path = QStringLiteral(":/window/") + name;
    if (density > 1.0) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        QPixmap sharp(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    QPixmap picture(path);
    if (picture.isNull()) throw Failure("The window picture " + name.toStdString() + " is missing");
    return picture;
}

QPixmap windowPicture(const QString& name) {
    return windowPicture(name, qApp ? qApp->devicePixelRatio() : 1.0);
}

}  // namespace zarvel::app
