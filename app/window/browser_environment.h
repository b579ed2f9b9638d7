#pragma once

namespace zarvel::app {

// What Qt WebEngine is told before the application object exists: its sandbox off as root,
// where it refuses to start with it, and its account of the graphics stack and the errors of
// its graphics process kept off the terminal, where they show at every start and say nothing
// to a reader. QT_LOGGING_RULES and QTWEBENGINE_CHROMIUM_FLAGS given by the user still hold.
void prepareBrowserEnvironment();

}  // namespace zarvel::app
