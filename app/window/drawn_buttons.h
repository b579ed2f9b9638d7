#pragma once

#include <QPixmap>
#include <QRect>

namespace zarvel::app {

// The pictures of the image buttons that the program draws itself, as the others are drawn: the
// frame where the button sits, and a sign in a disc over it.
enum class ButtonSign {
    Star,      // the shown page can be made a favourite
    StarOn,    // it is one
    StarNone,  // it cannot be one
    Menu,      // the menu of every command
};

// At the density of the program's densest screen; `place` is the button's designed place.
// `dark`: over the frame in the dark theme's colours.
QPixmap drawnButton(ButtonSign sign, const QRect& place, bool dark);

}  // namespace zarvel::app
