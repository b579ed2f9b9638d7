#pragma once

#include <QPixmap>
#include <QWidget>

namespace zarvel::app {

// The window's background frame, drawn to any size from the picture of the designed size: its
// edges stay as drawn and only a plain column and the plain rows behind the browser stretch
// (see kFrameStretchColumn), so nothing in it is distorted.
class FramePicture : public QWidget {
    Q_OBJECT
public:
    FramePicture(const QPixmap& frame, QWidget* parent);
    void setPicture(const QPixmap& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap frame_;
};

}  // namespace zarvel::app
