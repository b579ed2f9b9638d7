#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace zarvel::app {

// The keys of the window's comforts, anywhere in the window and over the page (seen before
// the browser gets them): zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+0, Ctrl+wheel), find in page
// (Ctrl+F), print (Ctrl+P), save as PDF (Ctrl+S), home (Alt+Home), the subject menu (F10), the
// favourite (Ctrl+D), the favourites (Ctrl+Shift+D), the history (Ctrl+H), the menu (Alt+M), the
// page of keys (F1) and the settings (Ctrl+Comma).
class WindowKeys : public QObject {
    Q_OBJECT
public:
    WindowKeys(QWidget& window, QObject* parent);

signals:
    void zoomInRequested();
    void zoomOutRequested();
    void zoomResetRequested();
    void findRequested();
    void printRequested();
    void saveAsPdfRequested();
    void homeRequested();
    void subjectMenuRequested();
    void favouriteToggleRequested();
    void favouritesRequested();
    void historyRequested();
    void menuRequested();
    void shortcutsRequested();
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool key(const QKeyEvent& key);
    bool inWindow(const QObject* watched) const;

    QWidget& window_;
    int wheel_ = 0;  // what the wheel turned towards the next step
};

}  // namespace zarvel::app
