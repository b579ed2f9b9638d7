#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/core/running_reader.h"

class QWidget;

namespace zarvel::app {

// A run of `zarvel` and the display's one reader window (running_reader.h).
struct DisplayWindow {
    std::optional<WindowPlace> place;
    std::unique_ptr<WindowLock> lock;  // held: this run has the window, and listens
};

// Takes the display's window, or hands the request (open `collection`, else raise the window)
// to the reader that has it. Returns the exit status when it was handed on, and this run ends:
// 0 done, 1 the collection cannot be opened (why, on standard error). A reader that holds the
// window but does not answer leaves this run a window of its own, and so does a runtime
// folder that cannot be had; standard error says so.
std::optional<int> takeOrHandOff(DisplayWindow& window,
                                 const std::optional<std::filesystem::path>& collection);

// Brings the window to the front, out of the task bar if it was minimised.
void raiseWindow(QWidget& window);

}  // namespace zarvel::app
