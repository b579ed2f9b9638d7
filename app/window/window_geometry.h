#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace zarvel::app {

class WindowSettings;

// The client area a window opens with on a screen whose free area is `available`, when the
// window system adds `frame` around it: the designed size where it fits, else as much of it as
// fits (never below `minimum`), centred in the free area.
QRect fittedClientRect(QSize designed, QSize minimum, const QRect& available,
                       const QMargins& frame);

// Places the main window: where it was at the end of the last run, or at its designed size
// centred on the screen; once the window system has put its frame around it, a window that
// sticks out of the screen's free area is fitted into it. The size and place are kept when the
// placement ends.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QWidget& window, WindowSettings& settings);

    // Keeps the size and place (and whether it is maximised) for the next run.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitIntoScreen();

    QWidget& window_;
    WindowSettings& settings_;
    bool frameKnown_ = false;
};

}  // namespace zarvel::app
