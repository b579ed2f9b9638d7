#include "app/window/reader_application.h"

#include "app/window/exception_handler.h"

namespace zarvel::app {

ReaderApplication::ReaderApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ReaderApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        MyExceptionHandler(std::current_exception());
        return false;
    }
}

}  // namespace zarvel::app
