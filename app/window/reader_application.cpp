#include "app/window/reader_application.h"

#include "app/window/exception_handler.h"
#include "app/window/window_accessibility.h"

namespace zarvel::app {

ReaderApplication::ReaderApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installWindowAccessibility();
}

bool ReaderApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        MyExceptionHandler(std::current_exception());
        return false;
    }
}

}  // namespace zarvel::app
