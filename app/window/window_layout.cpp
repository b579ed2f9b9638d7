#include "app/window/window_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <QWidget>

#include "app/core/messages.h"

namespace zarvel::app {

namespace {

using A = Anchor;

// The exit, home and star buttons and the search controls sit at the right of the frame, back
// and forward at its left; the frame and the browser take all the room there is.
constexpr std::array<ControlPlace, 14> kPlaces{{
    {"header_image", {0, 0, 905, 756}, A::Stretch},
    {"JvImage1", {824, 129, 25, 26}, A::TopRight},
    {"JvImage2", {794, 118, 25, 26}, A::TopRight},
    {"searchBtn", {523, 152, 19, 18}, A::TopRight},
    {"Label2", {602, 173, 78, 14}, A::TopRight},
    {"JvImage3", {2, 156, 20, 22}, A::TopLeft},
    {"JvImage4", {24, 165, 20, 20}, A::TopLeft},
    {"WebBrowser1", {2, 208, 899, 505}, A::Stretch},
    {"what_txt", {524, 128, 172, 21}, A::TopRight},
    {"whereId_cmb", {624, 99, 70, 22}, A::TopRight},
    {"where_cmb2", {545, 150, 151, 22}, A::TopRight},
    {"exact_chbox", {683, 172, 13, 17}, A::TopRight},
    // Drawn by the program: the favourite's star beside the home button.
    {"starBtn", {760, 127, 24, 24}, A::TopRight},
    // and the menu's beside back and forward.
    {"menuBtn", {56, 160, 22, 22}, A::TopLeft},
}};

}  // namespace

std::span<const ControlPlace> controlPlaces() {
    return kPlaces;
}

const ControlPlace& controlPlace(std::string_view name) {
    const auto* it = std::find_if(kPlaces.begin(), kPlaces.end(),
                                  [&](const ControlPlace& p) { return p.name == name; });
    if (it == kPlaces.end()) {
        messages::error("no place for the control " + std::string(name));
        std::abort();
    }
    return *it;
}

QRect placeIn(const ControlPlace& place, QSize client) {
    const QRect& d = place.designed;
    const int dx = client.width() - kDesignedClientSize.width();
    const int dy = client.height() - kDesignedClientSize.height();
    switch (place.anchor) {
        case Anchor::TopLeft:
            return d;
        case Anchor::TopRight:
            return d.translated(dx, 0);
        case Anchor::Stretch:
            return d.adjusted(0, 0, dx, dy);
    }
    return d;
}

void layOutControls(QWidget& window) {
    for (const ControlPlace& place : kPlaces) {
        const QString name =
            QString::fromLatin1(place.name.data(), static_cast<qsizetype>(place.name.size()));
        if (auto* control = window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
            control->setGeometry(placeIn(place, window.size()));
    }
}

}  // namespace zarvel::app
