#include "app/window/image_button.h"

#include <QPainter>

namespace zarvel::app {

ImageButton::ImageButton(const QPixmap& picture, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
    setToolTip(hint);
    setAccessibleName(hint);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), picture_);
}

}  // namespace zarvel::app
