#include "tests/support/qt/event_waits.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace zarvel::qt_test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        pump(10ms);
    }
    return true;
}

void pump(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace zarvel::qt_test
