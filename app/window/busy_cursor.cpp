#include "app/window/busy_cursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace zarvel::app {

BusyCursor::BusyCursor(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
}

BusyCursor::~BusyCursor() {
    show(false);
}

void BusyCursor::setBusy(bool busy) {
    busy_ = busy;
    show(busy_ && !blocked_);
}

bool BusyCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
        blocked_ = event->type() == QEvent::WindowBlocked;
        show(busy_ && !blocked_);
    }
    return false;
}

void BusyCursor::show(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace zarvel::app
