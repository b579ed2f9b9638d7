#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace zarvel::browser {

// The application-wide hook on input for the reader's window, seen before any widget gets it.
// Over the page (the widgets inside the browser view, not the view itself) the right button, the
// context-menu key, Shift+F10 and the copy key are the reader's: the page never sees them.
// Anywhere in the window, Alt+Left and Alt+Right, the mouse's back and forward buttons and the keys
// of the search box (Ctrl+K, Ctrl+L) are the reader's too, so that the browser's own history is
// never walked.
class ReaderInputFilter : public QObject {
    Q_OBJECT
public:
    ReaderInputFilter(QWidget& window, QWidget& view, QObject* parent = nullptr);

signals:
    void contextMenuRequested(const QPoint& globalPos);
    // The context menu asked for from the keyboard: it opens where the reader chooses.
    void keyboardMenuRequested();
    void copyRequested();
    void backRequested();
    void forwardRequested();
    void findRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overPage(const QObject* watched) const;
    bool inWindow(const QObject* watched) const;

    QWidget& window_;
    QWidget& view_;
    bool menuKeyAnswered_ = false;
};

}  // namespace zarvel::browser
