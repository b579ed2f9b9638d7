#pragma once

#include <exception>

#include <QString>

namespace zarvel::app {

// A failure as the window tells it: why, in Persian and in the reader's words (`reason`), what
// the reader can do about it (`remedy`), and the failure's own text for a report (`details`,
// the command line's English, which names the file).
struct FailureText {
    QString reason;
    QString remedy;
    QString details;
};

FailureText failureText(std::exception_ptr failure);

}  // namespace zarvel::app
