#include "app/window/window_keys.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace zarvel::app {

namespace {

// The modifiers that make the key, whatever the keypad or the Shift that some layouts need
// for "+" add.
Qt::KeyboardModifiers plain(const QKeyEvent& key) {
    return key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
}

}  // namespace

WindowKeys::WindowKeys(QWidget& window, QObject* parent) : QObject(parent), window_(window) {}

bool WindowKeys::inWindow(const QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && (widget == &window_ || window_.isAncestorOf(widget));
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        return inWindow(watched) && key(static_cast<const QKeyEvent&>(*event));
    }
    if (event->type() == QEvent::Wheel) {
        const auto& wheel = static_cast<const QWheelEvent&>(*event);
        if (!(wheel.modifiers() & Qt::ControlModifier) || !inWindow(watched)) return false;
        // One step per notch of a wheel (120 eighths of a degree); a touchpad's small deltas
        // add up to notches of their own.
        wheel_ += wheel.angleDelta().y();
        for (; wheel_ >= 120; wheel_ -= 120) emit zoomInRequested();
        for (; wheel_ <= -120; wheel_ += 120) emit zoomOutRequested();
        return true;
    }
    return false;
}

bool WindowKeys::key(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = plain(key);
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    if (mods == Qt::ControlModifier) {
        switch (key.key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                emit zoomInRequested();
                return true;
            case Qt::Key_Minus:
            case Qt::Key_Underscore:
                emit zoomOutRequested();
                return true;
            case Qt::Key_0:
                emit zoomResetRequested();
                return true;
            case Qt::Key_F:
                if (shift) return false;
                emit findRequested();
                return true;
            case Qt::Key_P:
                if (shift) return false;
                emit printRequested();
                return true;
            case Qt::Key_S:
                if (shift) return false;
                emit saveAsPdfRequested();
                return true;
            case Qt::Key_D:
                if (shift) {
                    emit favouritesRequested();
                } else {
                    emit favouriteToggleRequested();
                }
                return true;
            case Qt::Key_H:
                if (shift) return false;
                emit historyRequested();
                return true;
            case Qt::Key_Comma:
                if (shift) return false;
                emit settingsRequested();
                return true;
            default:
                return false;
        }
    }
    if (mods == Qt::AltModifier && !shift && key.key() == Qt::Key_Home) {
        emit homeRequested();
        return true;
    }
    if (mods == Qt::AltModifier && !shift && key.key() == Qt::Key_M) {
        emit menuRequested();
        return true;
    }
    if (key.modifiers() == Qt::NoModifier && key.key() == Qt::Key_F10) {
        emit subjectMenuRequested();
        return true;
    }
    if (key.modifiers() == Qt::NoModifier && key.key() == Qt::Key_F1) {
        emit shortcutsRequested();
        return true;
    }
    return false;
}

}  // namespace zarvel::app
