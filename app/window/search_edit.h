#pragma once

#include <QLineEdit>
#include <QSet>

namespace zarvel::app {

// The search box: a one-line edit that reports the release of a key only when it received the
// key's press itself. A message box closes on the press of Enter and its release then lands in
// this box; that release is no Enter typed here.
class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void keyReleased(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSet<int> pressed_;
};

}  // namespace zarvel::app
