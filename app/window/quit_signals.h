#pragma once

#include <QObject>

class QSocketNotifier;

namespace zarvel::app {

// Ends the program's event loop as its exit button does when the system asks it to end
// (SIGTERM, as at logout or shutdown; SIGHUP, as when its terminal closes; SIGINT), so that what
// the window keeps (its size and place) is written on the way out. A second signal while the
// first is handled ends the program at once, as the system's default would.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    // The signal that asked, 0 while none has.
    static int received();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zarvel::app
