#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/engine/reader.h"
#include "app/window/user_delays.h"

namespace zarvel::app {

class TmainForm;
class TSplashForm;

// Start-up behind the splash, which this shows: the reader reads its settings and opens the
// database (reading an Access file into its own copy when needed) in a worker thread, so that
// the splash keeps painting and shows the progress. Returns once the splash has been seen for
// at least `splashAtLeast`; the caller takes it away. A failure of the start-up is thrown here,
// on the calling thread. `opened`, when given, runs once the reader is open, before the rest of
// the splash's time.
std::unique_ptr<engine::Reader> openReader(TSplashForm& splash, engine::Reader::Options options,
                                           std::chrono::milliseconds splashAtLeast,
                                           const std::function<void(engine::Reader&)>& opened = {});

// The reader as a user starts it, with the waits above: the splash while the reader opens, then
// the main window, made and activated while the splash is still up (the browser takes a moment
// to start, and to load a large collection's start page). The window is not shown yet; the
// splash is gone.
struct StartedReader {
    std::unique_ptr<engine::Reader> reader;
    std::unique_ptr<TmainForm> window;
};
StartedReader startReader(engine::Reader::Options options);

}  // namespace zarvel::app
