#pragma once

#include <QLabel>

namespace zarvel::app {

// The caption of a check box that stands apart from it: a click on the caption (press and
// release on it) clicks its buddy, as the check box's own text would.
class CheckBoxLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace zarvel::app
