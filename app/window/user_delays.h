#pragma once

#include <chrono>

namespace zarvel::app {

// The waits a user gets: the splash stays this long at least, and a loaded page is filled this
// long after its load. Tests shorten them; the program never does.
inline constexpr std::chrono::milliseconds kSplashTime{2500};
inline constexpr std::chrono::milliseconds kFillDelay{1000};

}  // namespace zarvel::app
