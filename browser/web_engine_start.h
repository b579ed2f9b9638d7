#pragma once

namespace zarvel::browser {

// Starts Qt WebEngine, once, with the Chromium switches the reader's pages need: the engine's
// proxy is an address where nothing answers, for every host, and WebRTC sends nothing but
// through it, so that what the request filter does not see (WebRTC, a preconnection) reaches no
// server either; and its log goes to the terminal only when the user's own switches ask for
// it. Qt WebEngine reads its switches from the environment when it starts, so call
// this before the first page or profile is made, on the application object's thread, before
// the program's own threads start; the environment is given back as it was, so that the
// programs the reader starts do not inherit the switches.
void startWebEngine();

}  // namespace zarvel::browser
