#include "app/window/frame_picture.h"

#include <array>

#include <QPainter>

#include "app/window/window_layout.h"

namespace zarvel::app {

namespace {

// One band of the frame, along one axis: where it is in the picture and where it goes.
struct Band {
    int from;
    int length;
    int to;
    int toLength;
};

// Three bands: the first keeps its place, the last keeps its distance to the far edge, and the
// middle one takes what is left (nothing when the window is smaller than the picture).
std::array<Band, 3> bands(int designed, int stretchFrom, int stretchLength, int actual) {
    const int tail = designed - stretchFrom - stretchLength;
    const int middle = std::max(0, actual - stretchFrom - tail);
    return {{{0, stretchFrom, 0, stretchFrom},
             {stretchFrom, stretchLength, stretchFrom, middle},
             {stretchFrom + stretchLength, tail, actual - tail, tail}}};
}

}  // namespace

FramePicture::FramePicture(const QPixmap& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize designed = kDesignedClientSize;
    const auto columns = bands(designed.width(), kFrameStretchColumn, 1, width());
    const auto rows =
        bands(designed.height(), kFrameStretchRows.top(), kFrameStretchRows.height(), height());
    // The picture may be drawn at a higher density than the window's pixels.
    const qreal density = frame_.devicePixelRatio();
    for (const Band& row : rows) {
        for (const Band& column : columns) {
            if (row.toLength <= 0 || column.toLength <= 0) continue;
            const QRectF source(column.from * density, row.from * density, column.length * density,
                                row.length * density);
            painter.drawPixmap(QRectF(column.to, row.to, column.toLength, row.toLength), frame_,
                               source);
        }
    }
}

}  // namespace zarvel::app
