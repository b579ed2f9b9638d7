#include "app/window/drawn_buttons.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "app/window/dark_theme.h"
#include "app/window/window_pictures.h"

namespace zarvel::app {

namespace {

// The frame's colours.
const QColor kMid(0x4F, 0x8E, 0xB6);
const QColor kDark(0x29, 0x64, 0x88);
const QColor kGold(0xD9, 0x9A, 0x1E);

QPainterPath star(QPointF centre, qreal outer) {
    QPainterPath path;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    path.closeSubpath();
    return path;
}

}  // namespace

QPixmap drawnButton(ButtonSign sign, const QRect& place, bool dark) {
    const QPixmap frame = windowPicture(QStringLiteral("frame.jpg"));
    const qreal density = frame.devicePixelRatio();
    const QRect cut(qRound(place.x() * density), qRound(place.y() * density),
                    qRound(place.width() * density), qRound(place.height() * density));
    QPixmap picture = frame.copy(cut);
    picture.setDevicePixelRatio(density);
    if (dark) picture = darkPicture(picture);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, place.width(), place.height());
    const qreal radius = std::min(area.width(), area.height()) / 2 - 1;
    const QPointF centre = area.center();
    painter.setPen(Qt::NoPen);
    if (sign == ButtonSign::StarNone) painter.setOpacity(0.35);
    painter.setBrush(sign == ButtonSign::StarOn ? kGold : sign == ButtonSign::Menu ? kDark : kMid);
    painter.drawEllipse(centre, radius, radius);

    if (sign == ButtonSign::Menu) {
        // Three bars.
        const qreal w = radius * 1.1;
        const qreal h = std::max<qreal>(1.5, radius * 0.2);
        painter.setBrush(Qt::white);
        for (int i = -1; i <= 1; ++i) {
            painter.drawRoundedRect(
                QRectF(centre.x() - w / 2, centre.y() + i * radius * 0.42 - h / 2, w, h), h / 2,
                h / 2);
        }
        return picture;
    }
    const QPainterPath shape = star(centre + QPointF(0, radius * 0.06), radius * 0.72);
    if (sign == ButtonSign::StarOn) {
        painter.setBrush(Qt::white);
        painter.drawPath(shape);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, std::max<qreal>(1.2, radius * 0.14), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    return picture;
}

}  // namespace zarvel::app
