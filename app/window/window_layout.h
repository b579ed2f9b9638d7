#pragma once

#include <span>
#include <string_view>

#include <QRect>
#include <QSize>

class QWidget;

namespace zarvel::app {

// The size of the window's client area as the frame picture is drawn, and the size it opens at
// where the screen holds it.
inline constexpr QSize kDesignedClientSize{905, 756};
// Below this the controls of the two sides would meet.
inline constexpr QSize kMinimumClientSize{640, 480};

// The edge a control keeps its distance to as the window changes size: the top and the nearer
// side; a stretching control keeps its distance to all four edges.
enum class Anchor { TopLeft, TopRight, Stretch };

// A control of the main window: its object name, its place at the designed size, its anchor.
struct ControlPlace {
    std::string_view name;
    QRect designed;
    Anchor anchor;
};

// Every placed control of the main window, in the order of its creation. The window places
// its controls from this table, and the look of the frame is checked against it.
std::span<const ControlPlace> controlPlaces();
// The entry of this name; a name that is not in the table is a programming error.
const ControlPlace& controlPlace(std::string_view name);
// Where the control stands in a client area of this size.
QRect placeIn(const ControlPlace& place, QSize client);
// Gives every control of the table that the window holds its place for the window's size.
void layOutControls(QWidget& window);

// How the frame picture stretches without distortion: the columns left of `kFrameStretchColumn`
// stay at the left edge, those right of it at the right edge, and that one column repeats to
// fill the width between; the rows above `kFrameStretchRows.top()` and below its bottom stay
// at the top and bottom edges, and the rows between (hidden behind the browser but for its
// outline) stretch to the height between.
inline constexpr int kFrameStretchColumn = 250;
inline constexpr QRect kFrameStretchRows{0, 208, 905, 505};
// The footer below those rows keeps its text centred: when the window is wider than the picture,
// half of the extra width repeats `kFrameStretchColumn` and half repeats this column, right of
// the text.
inline constexpr int kFooterStretchColumn = 700;

}  // namespace zarvel::app
