#pragma once

#include <QString>

namespace zarvel::app {

// The program's name in its own dialogs' captions; the window's title keeps the Latin name
// that task bars and window switchers show beside other programs.
inline QString programName() {
    return QStringLiteral("زارول");
}

// The caption of a box that reports an error.
inline QString errorCaption() {
    return QStringLiteral("خطا");
}

}  // namespace zarvel::app
