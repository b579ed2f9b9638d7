#include "app/window/exception_handler.h"

#include <optional>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/core/messages.h"

namespace zarvel::app {

namespace {

bool failed = false;
std::optional<std::chrono::milliseconds> autoClose;

std::string description(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure without a description";
    }
}

}  // namespace

QString failureBoxText() {
    return QStringLiteral("بعلت خطاي بوجود آمده برنامه نميتواند روال عادي خود را ادامه دهد") +
           QStringLiteral("\n\r\n\r") + QString(55, QLatin1Char(' ')) +
           QStringLiteral("لطفا برنامه را دوباره اجرا نماييد");
}

std::string failureLine(std::exception_ptr failure) {
    return messages::errorLine(description(std::move(failure)));
}

void MyExceptionHandler(std::exception_ptr failure) noexcept {
    try {
        messages::error(description(std::move(failure)));
        if (failed) return;
        failed = true;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), failureBoxText(),
                        QMessageBox::Ok);
        if (autoClose) {
            QTimer::singleShot(*autoClose, &box, [&box] {
                messages::error("failure box: " + box.text().toStdString());
                box.done(QMessageBox::Ok);
            });
        }
        box.exec();
        QCoreApplication::exit(1);
    } catch (...) {
        // Not even the box could be shown; the line on standard error says why the program ends.
        failed = true;
        QCoreApplication::exit(1);
    }
}

bool programFailed() {
    return failed;
}

void closeFailureBoxAfter(std::chrono::milliseconds delay) {
    autoClose = delay;
}

}  // namespace zarvel::app
