#pragma once

#include <string_view>

#include <QString>

namespace zarvel::app {

// The window's title, so that the task bar and the window switcher tell readers apart:
// "‹page› – ‹collection› – Zarvel", the page's title cut short when it is long; without one
// (before the first page, on the latest questions), "‹collection› – Zarvel".
QString windowTitleOf(std::string_view page, std::string_view collection);

}  // namespace zarvel::app
