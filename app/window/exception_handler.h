#pragma once

#include <chrono>
#include <exception>
#include <string>

#include <QString>

namespace zarvel::app {

// The text of the box that every failure ends in.
QString failureBoxText();

// The line that goes to standard error: the failure's own text.
std::string failureLine(std::exception_ptr failure);

// The one handler of every failure that escapes an event handler: the failure's own text on
// standard error, the fixed error box, and the end of the program. A failure that arrives
// while the box of an earlier one is open only goes to standard error.
void MyExceptionHandler(std::exception_ptr failure) noexcept;

// Whether the handler has run: the program is ending.
bool programFailed();

// For tests of the whole program: the box closes itself after this time, and what it showed
// goes to standard error as well.
void closeFailureBoxAfter(std::chrono::milliseconds delay);

}  // namespace zarvel::app
