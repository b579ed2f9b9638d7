#pragma once

namespace zarvel::app {

// What Qt WebEngine is told before the application object exists: its sandbox off as root,
// where it refuses to start with it, and its account of the graphics stack kept off the
// terminal, where it shows at every start and says nothing to a reader (its errors are kept
// off by browser::startWebEngine). QT_LOGGING_RULES given by the user still holds.
void prepareBrowserEnvironment();

}  // namespace zarvel::app
