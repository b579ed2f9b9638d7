#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace zarvel::app {

// A picture that acts as a button: drawn over the window's frame, a hand cursor, its hint as a
// tooltip; reached with Tab, pressed with Space or Enter. A double click is one click: its
// second press does nothing.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    ImageButton(const QPixmap& picture, const QString& hint, QWidget* parent);

    QSize sizeHint() const override { return picture_.deviceIndependentSize().toSize(); }
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    bool secondPress_ = false;  // of a double click, until its release
};

}  // namespace zarvel::app
