#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace zarvel::app {

// The line that goes to standard error: the failure's own text.
std::string failureLine(std::exception_ptr failure);

// The one handler of every failure that escapes an event handler: the failure's own text on
// standard error, then the failure box, which says in Persian why the program cannot go on
// and what the reader can do (open another collection; the details to copy), and the end of
// the program with status 1. A failure that arrives while the box of an earlier one is open
// only goes to standard error.
void MyExceptionHandler(std::exception_ptr failure) noexcept;

// Whether the handler has run: the program is ending.
bool programFailed();

// The collections that the box's "open another collection" offers first, as Ctrl+O does.
void offerCollections(std::vector<std::filesystem::path> recent);

// The collection chosen from the failure box, which the program then starts again on.
std::optional<QString> collectionChosenAfterFailure();

// For tests of the whole program: the box closes itself after this time, and what it showed
// goes to standard error as well ("zarvel: failure box: " and its texts).
void closeFailureBoxAfter(std::chrono::milliseconds delay);

}  // namespace zarvel::app
