#pragma once

#include <QApplication>

namespace zarvel::app {

// The application object, in Persian and right to left from the start: every failure that
// escapes an event handler ends in MyExceptionHandler instead of unwinding through Qt.
class ReaderApplication : public QApplication {
    Q_OBJECT
public:
    ReaderApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zarvel::app
