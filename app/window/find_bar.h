#pragma once

#include <QFrame>

#include "app/window/page_finder.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineView;

namespace zarvel::app {

// The find bar over the top corner of the page: it marks every match of its text in the shown
// page and counts them ("۳ از ۱۲", 3 of 12); Enter and Shift+Enter step forward and back, Escape
// closes it and takes the marks away.
class FindBar : public QFrame {
    Q_OBJECT
public:
    FindBar(QWebEngineView& view, QWidget* parent);
    ~FindBar() override;

    // Shows the bar with its text selected, or selects it again when it is open.
    void open();
    void closeBar();
    // The shown page has new content: its matches are marked and counted again.
    void pageChanged();

    QString countText() const;
    // "۳ از ۱۲"; nothing while there is no text to find.
    static QString countText(PageFinder::Count count, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);
    void showCount(PageFinder::Count count);
    void followView();

    QWebEngineView& view_;
    PageFinder finder_;
    QLineEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace zarvel::app
