#pragma once

#include <QObject>

class QWidget;

namespace zarvel::app {

// The busy cursor (the arrow with a clock) while the reader works on the page: from the start
// of a page's load to its fill, and while a search runs, so that the wait before a fill never
// looks like a hang. It is the program's cursor for that time, over the page as elsewhere,
// except while a message box or dialog holds the window: that wants an answer, not patience.
class BusyCursor : public QObject {
    Q_OBJECT
public:
    explicit BusyCursor(QWidget& window);
    ~BusyCursor() override;

    void setBusy(bool busy);
    bool busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool shown);

    QWidget& window_;
    bool busy_ = false;
    bool blocked_ = false;
    bool shown_ = false;
};

}  // namespace zarvel::app
