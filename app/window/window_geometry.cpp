#include "app/window/window_geometry.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/window/window_layout.h"
#include "app/window/window_settings.h"

namespace zarvel::app {

QRect fittedClientRect(QSize designed, QSize minimum, const QRect& available,
                       const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    const QSize size(std::max(minimum.width(), std::min(designed.width(), room.width())),
                     std::max(minimum.height(), std::min(designed.height(), room.height())));
    QRect client(QPoint(0, 0), size);
    client.moveCenter(room.center());
    // A screen smaller than the minimum keeps the window's top left corner on it.
    client.moveLeft(std::max(client.left(), room.left()));
    client.moveTop(std::max(client.top(), room.top()));
    return client;
}

WindowPlacement::WindowPlacement(QWidget& window, WindowSettings& settings)
    : QObject(&window), window_(window), settings_(settings) {
    const QByteArray kept = settings_.geometry();
    if (kept.isEmpty() || !window_.restoreGeometry(kept)) {
        const QScreen* screen = window_.screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            window_.setGeometry(fittedClientRect(kDesignedClientSize, window_.minimumSize(),
                                                 screen->availableGeometry(), QMargins()));
        }
    }
    window_.installEventFilter(this);
    // At logout the session manager asks first; the window may not be closed after.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &WindowPlacement::save);
}

void WindowPlacement::save() {
    settings_.setGeometry(window_.saveGeometry());
    settings_.save();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // The window manager puts its frame around the window after it is shown, and the window
    // hears of it when it moves or becomes active; until the frame is known, each of these is
    // looked at.
    if (watched == &window_ && !frameKnown_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
                fitIntoScreen();
                break;
            default:
                break;
        }
    }
    return false;
}

void WindowPlacement::fitIntoScreen() {
    if (!window_.isVisible() || window_.isMaximized() || window_.isFullScreen()) return;
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect outer = window_.frameGeometry();
    const QRect inner = window_.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // From then on the window is where the user puts it.
    frameKnown_ = !frame.isNull();
    if (available.contains(outer)) return;
    window_.setGeometry(fittedClientRect(window_.size(), window_.minimumSize(), available, frame));
}

}  // namespace zarvel::app
