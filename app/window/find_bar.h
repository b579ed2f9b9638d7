#pragma once

#include <QFrame>
#include <QPointer>

#include "app/window/page_finder.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineView;

namespace zarvel::app {

// The find bar, in a strip of its own below the page (the window gives it that room, so that
// it hides nothing of the page): it marks every match of its text in the shown page and counts
// them ("۳ از ۱۲", 3 of 12); Enter and Shift+Enter step forward and back, Escape closes it,
// takes the marks away and gives the focus back to where it was before the bar opened.
class FindBar : public QFrame {
    Q_OBJECT
public:
    // It finds by the reader's rule of the search.
    FindBar(QWebEngineView& view, text::SearchFolding folding, QWidget* parent);
    ~FindBar() override;

    // Shows the bar with its text selected, or selects it again when it is open.
    void open();
    void closeBar();
    // The shown page has new content: its matches are marked and counted again.
    void pageChanged();

    // Puts the bar, when it is open, at the bottom of `area`, the page's place in the window;
    // returns what is left of it for the page.
    QRect placeIn(QRect area);

    QString countText() const;
    // "۳ از ۱۲"; nothing while there is no text to find.
    static QString countText(PageFinder::Count count, const QString& text);

signals:
    // Shown or hidden: the window gives it its room, or takes it back.
    void openedOrClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);
    void showCount(PageFinder::Count count);

    QWebEngineView& view_;
    PageFinder finder_;
    QLineEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* close_ = nullptr;
    QPointer<QWidget> focusBefore_;  // where the focus goes back to
};

}  // namespace zarvel::app
