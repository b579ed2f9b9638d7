#pragma once

#include <chrono>
#include <functional>

namespace zarvel::qt_test {

using namespace std::chrono_literals;

// Waits on the clock until the condition holds, or the time is up; says whether it held. The
// outcome is the look that saw it hold: a page that goes on changing may not hold again when
// asked once more. Between looks the event loop runs without sleeping, since the browser's work
// runs on this thread too, and the condition is only ever asked from here, so it may itself run
// the event loop (a page script, say). Only a failing test waits the whole time: a loaded machine
// may need seconds for what takes milliseconds alone.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

// Runs the event loop for a while: for checks that nothing follows, where no condition can say
// when to stop.
void pump(std::chrono::milliseconds time);

}  // namespace zarvel::qt_test
