#include "browser/reader_input_filter.h"

#include <utility>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zarvel::browser {

namespace {

bool isAltArrow(const QKeyEvent& key, int arrow) {
    return key.key() == arrow && (key.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

bool isCtrlKey(const QKeyEvent& key, int letter) {
    return key.key() == letter && key.modifiers() == Qt::ControlModifier;
}

// The context-menu key, or Shift+F10.
bool isMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace

ReaderInputFilter::ReaderInputFilter(QWidget& window, QWidget& view, QObject* parent)
    : QObject(parent), window_(window), view_(view) {}

bool ReaderInputFilter::overPage(const QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget != &view_ && view_.isAncestorOf(widget);
}

bool ReaderInputFilter::inWindow(const QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && (widget == &window_ || window_.isAncestorOf(widget));
}

bool ReaderInputFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto& mouse = static_cast<const QMouseEvent&>(*event);
            if (mouse.button() == Qt::BackButton || mouse.button() == Qt::ForwardButton) {
                if (!inWindow(watched)) return false;
                if (event->type() == QEvent::MouseButtonPress) {
                    if (mouse.button() == Qt::BackButton)
                        emit backRequested();
                    else
                        emit forwardRequested();
                }
                return true;
            }
            // The release of the right button passes, as every other button does.
            if (mouse.button() == Qt::RightButton && event->type() != QEvent::MouseButtonRelease &&
                overPage(watched)) {
                emit contextMenuRequested(mouse.globalPosition().toPoint());
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu:
            if (!overPage(watched)) return false;
            // The press above has answered the mouse already, and the browser gets no second
            // request; one from the keyboard (the window system's, for the menu key) is answered
            // here.
            if (static_cast<const QContextMenuEvent&>(*event).reason() ==
                QContextMenuEvent::Keyboard) {
                emit keyboardMenuRequested();
                // The window system sends it before the key's own press, which then asks no
                // second time.
                menuKeyAnswered_ = true;
            }
            return true;
        case QEvent::KeyRelease:
            return overPage(watched) && isMenuKey(static_cast<const QKeyEvent&>(*event));
        case QEvent::KeyPress: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (!inWindow(watched)) return false;
            const bool answered = std::exchange(menuKeyAnswered_, false);
            if (isMenuKey(key) && overPage(watched)) {
                if (!answered || key.key() != Qt::Key_Menu) emit keyboardMenuRequested();
                return true;
            }
            if (isAltArrow(key, Qt::Key_Left) || key.key() == Qt::Key_Back) {
                emit backRequested();
                return true;
            }
            if (isAltArrow(key, Qt::Key_Right) || key.key() == Qt::Key_Forward) {
                emit forwardRequested();
                return true;
            }
            // Ctrl+F finds in the page; the search box has the keys of a browser's address bar.
            if (isCtrlKey(key, Qt::Key_K) || isCtrlKey(key, Qt::Key_L)) {
                emit findRequested();
                return true;
            }
            if (key.matches(QKeySequence::Copy) && overPage(watched)) {
                emit copyRequested();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace zarvel::browser
