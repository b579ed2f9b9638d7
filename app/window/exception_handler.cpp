#include "app/window/exception_handler.h"

#include <optional>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/core/messages.h"
#include "app/window/collection_chooser.h"
#include "app/window/failure_text.h"
#include "app/window/window_texts.h"

namespace zarvel::app {

namespace {

bool failed = false;
std::optional<std::chrono::milliseconds> autoClose;
std::vector<std::filesystem::path> recentCollections;
std::optional<QString> chosenAfterFailure;

std::string description(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "a failure without a description";
    }
}

// The box, until the reader closes it or has chosen another collection. Copying the details
// leaves it open; so does a chooser that was cancelled.
void showFailureBox(const FailureText& text) {
    QMessageBox box(QMessageBox::Critical, errorCaption(), text.reason);
    box.setObjectName(QStringLiteral("failureBox"));
    box.setInformativeText(text.remedy + QStringLiteral("\n\nزارول بسته می‌شود."));
    box.setDetailedText(text.details);
    QPushButton* open = box.addButton(
        QStringLiteral("باز کردن مجموعه‌ای دیگر…"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("openAnother"));
    QPushButton* copy = box.addButton(QStringLiteral("کپی جزئیات"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyDetails"));
    QPushButton* close = box.addButton(QStringLiteral("بستن"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("closeProgram"));
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    if (autoClose) {
        QTimer::singleShot(*autoClose, &box, [&box, &text] {
            messages::error("failure box: " + text.reason.toStdString() + " | " +
                            text.remedy.toStdString());
            box.done(QMessageBox::Close);
        });
    }
    for (;;) {
        box.exec();
        QAbstractButton* const clicked = box.clickedButton();
        if (clicked == copy) {
            QGuiApplication::clipboard()->setText(text.details);
        } else if (clicked == open) {
            CollectionDialog chooser(&box, recentCollections);
            if (chooser.exec() == QDialog::Accepted) {
                chosenAfterFailure = chooser.chosen();
                return;
            }
        } else {
            return;
        }
    }
}

}  // namespace

std::string failureLine(std::exception_ptr failure) {
    return messages::errorLine(description(std::move(failure)));
}

void MyExceptionHandler(std::exception_ptr failure) noexcept {
    try {
        messages::error(description(failure));
        if (failed) return;
        failed = true;
        showFailureBox(failureText(std::move(failure)));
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

void offerCollections(std::vector<std::filesystem::path> recent) {
    recentCollections = std::move(recent);
}

std::optional<QString> collectionChosenAfterFailure() {
    return chosenAfterFailure;
}

void closeFailureBoxAfter(std::chrono::milliseconds delay) {
    autoClose = delay;
}

}  // namespace zarvel::app
