#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace zarvel::app {

// A picture that acts as a button: drawn over the window's frame, a hand cursor, its hint as a
// tooltip; reached with Tab, pressed with Space or Enter.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    ImageButton(const QPixmap& picture, const QString& hint, QWidget* parent);

    QSize sizeHint() const override { return picture_.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace zarvel::app
