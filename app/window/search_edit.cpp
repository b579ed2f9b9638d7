#include "app/window/search_edit.h"

#include <QKeyEvent>

namespace zarvel::app {

void SearchEdit::keyPressEvent(QKeyEvent* event) {
    pressed_.insert(event->key());
    QLineEdit::keyPressEvent(event);
}

void SearchEdit::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats as release and press pairs; only the last, real release counts.
    const bool ours = !event->isAutoRepeat() && pressed_.remove(event->key());
    QLineEdit::keyReleaseEvent(event);
    if (ours) emit keyReleased(event->key());
}

void SearchEdit::focusOutEvent(QFocusEvent* event) {
    pressed_.clear();
    QLineEdit::focusOutEvent(event);
}

}  // namespace zarvel::app
