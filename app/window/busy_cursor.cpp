#include "app/window/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace zarvel::app {

BusyCursor::~BusyCursor() {
    setBusy(false);
}

void BusyCursor::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace zarvel::app
