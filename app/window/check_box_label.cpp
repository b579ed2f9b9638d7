#include "app/window/check_box_label.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace zarvel::app {

void CheckBoxLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void CheckBoxLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    auto* box = qobject_cast<QAbstractButton*>(buddy());
    if (!click || !box || !box->isEnabled()) return;
    if (box->focusPolicy() & Qt::ClickFocus) box->setFocus(Qt::MouseFocusReason);
    box->click();
}

}  // namespace zarvel::app
