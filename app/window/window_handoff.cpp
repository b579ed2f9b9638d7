#include "app/window/window_handoff.h"

#include <QWidget>

#include "app/core/failure.h"
#include "app/core/handoff_protocol.h"
#include "app/core/messages.h"

namespace zarvel::app {

namespace {

// From the lock's holder to its answer: it may still be starting.
constexpr std::chrono::seconds kAnswerTime{20};

}  // namespace

std::optional<int> takeOrHandOff(DisplayWindow& window,
                                 const std::optional<std::filesystem::path>& collection) {
    try {
        window.place = windowPlace();
    } catch (const Failure& e) {
        messages::error(std::string(e.what()) + "; this reader opens a window of its own");
        return std::nullopt;
    }
    window.lock = std::make_unique<WindowLock>(window.place->lock);
    if (window.lock->held()) return std::nullopt;

    std::error_code ec;
    const std::string request =
        collection ? handoff::openRequest(std::filesystem::absolute(*collection, ec))
                   : handoff::raiseRequest();
    const HandOff answer = handOff(window.place->socket, request, kAnswerTime);
    if (!answer.answered) {
        messages::error("the reader that has this display's window " + answer.why +
                        "; this one opens a window of its own");
        return std::nullopt;
    }
    if (answer.answer == "ok") return 0;
    constexpr std::string_view kError = "error ";
    if (answer.answer.starts_with(kError)) {
        messages::error(answer.answer.substr(kError.size()));
        return 1;
    }
    messages::error("the reader that has this display's window refused the request: " +
                    answer.answer);
    return 1;
}

void raiseWindow(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace zarvel::app
