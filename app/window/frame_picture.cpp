#include "app/window/frame_picture.h"

#include <vector>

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
using Bands = std::vector<Band>;

// Three bands: the first keeps its place, the last keeps its distance to the far edge, and the
// middle one takes what is left (nothing when the window is smaller than the picture).
Bands bands(int designed, int stretchFrom, int stretchLength, int actual) {
    const int tail = designed - stretchFrom - stretchLength;
    const int middle = std::max(0, actual - stretchFrom - tail);
    return {{0, stretchFrom, 0, stretchFrom},
            {stretchFrom, stretchLength, stretchFrom, middle},
            {stretchFrom + stretchLength, tail, actual - tail, tail}};
}

// Five bands for a wider window: two one-column bands share the extra width, so that what lies
// between them stays in the middle.
Bands centredBands(int designed, int left, int right, int actual) {
    const int extra = actual - designed;
    if (extra <= 0) return bands(designed, left, 1, actual);
    const int leftGap = extra / 2;
    const int rightGap = extra - leftGap;
    return {
        {0, left, 0, left},
        {left, 1, left, leftGap + 1},
        {left + 1, right - left - 1, left + 1 + leftGap, right - left - 1},
        {right, 1, right + leftGap, rightGap + 1},
        {right + 1, designed - right - 1, actual - (designed - right - 1), designed - right - 1}};
}

}  // namespace

FramePicture::FramePicture(const QPixmap& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramePicture::setPicture(const QPixmap& frame) {
    frame_ = frame;
    update();
}

void FramePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize designed = kDesignedClientSize;
    const Bands columns = bands(designed.width(), kFrameStretchColumn, 1, width());
    const Bands footerColumns =
        centredBands(designed.width(), kFrameStretchColumn, kFooterStretchColumn, width());
    const Bands rows =
        bands(designed.height(), kFrameStretchRows.top(), kFrameStretchRows.height(), height());
    // The picture may be drawn at a higher density than the window's pixels.
    const qreal density = frame_.devicePixelRatio();
    for (const Band& row : rows) {
        const bool footer = row.from > kFrameStretchRows.top();
        for (const Band& column : footer ? footerColumns : columns) {
            if (row.toLength <= 0 || column.toLength <= 0) continue;
            const QRectF source(column.from * density, row.from * density, column.length * density,
                                row.length * density);
            painter.drawPixmap(QRectF(column.to, row.to, column.toLength, row.toLength), frame_,
                               source);
        }
    }
}

}  // namespace zarvel::app
