#pragma once

#include <QApplication>

namespace zarvel::app {

// The application object: every failure that escapes an event handler ends in
// MyExceptionHandler instead of unwinding through Qt. Its windows speak Persian once
// usePersian() has run (persian_locale.h), after the command line was read in English.
class ReaderApplication : public QApplication {
    Q_OBJECT
public:
    ReaderApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zarvel::app
