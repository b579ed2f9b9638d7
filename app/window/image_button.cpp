#include "app/window/image_button.h"

#include <QMouseEvent>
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

void ImageButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first press and release of the double click have clicked already.
    if (event->button() == Qt::LeftButton) secondPress_ = true;
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
    if (secondPress_ && event->button() == Qt::LeftButton) {
        secondPress_ = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace zarvel::app
